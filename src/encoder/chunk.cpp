#include "encoder/chunk.h"

#include <algorithm>
#include <cmath>

#include "encoder/numbers.h"

namespace vorelda {
namespace {

constexpr std::string_view kOpen = "f (";
constexpr std::string_view kPos = "Pos:";
// An unfinished status line longer than this is not a status line.
constexpr size_t kMaxPending = 128;

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Where the line holding text[at] begins.
size_t LineStart(const std::string& text, size_t at) {
  while (at > 0 && !IsLineEnd(text[at - 1])) --at;
  return at;
}

// Where what of text[from..] that may still become a progress text begins:
// the last line begun, so a "Pos:" before the marker stays with it, or
// failing that an unfinished marker, or the bytes that may start one.
size_t UnfinishedFrom(const std::string& text, size_t from) {
  size_t line = std::max(from, LineStart(text, text.size()));
  if (text.size() - line <= kMaxPending) return line;
  size_t open = text.rfind(kOpen);
  if (open != std::string::npos && open >= from && text.size() - open <= kMaxPending)
    return open;
  return text.size() - std::min(text.size() - from, kOpen.size() - 1);
}

// The number after "Pos:" on the line of the marker at `open`, as written;
// none when the line has no "Pos:" seconds.
std::optional<std::string_view> PosNumber(const std::string& text, size_t open) {
  size_t line = LineStart(text, open);
  size_t pos = text.rfind(kPos, open);
  if (pos == std::string::npos || pos < line) return std::nullopt;
  size_t unit = text.find('s', pos + kPos.size());
  if (unit == std::string::npos || unit > open) return std::nullopt;
  std::string_view number(text.data() + pos + kPos.size(), unit - pos - kPos.size());
  if (number.find_first_of("0123456789") == std::string_view::npos) return std::nullopt;
  return number;
}

}  // namespace

std::string StripNuls(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    if (c != '\0') out.push_back(c);
  }
  return out;
}

std::string TrimBlanks(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string CleanChunk(std::string_view bytes) { return TrimBlanks(StripNuls(bytes)); }

std::string_view DropNuls(char* bytes, size_t size) {
  char* end = std::remove(bytes, bytes + size, '\0');
  return std::string_view(bytes, static_cast<size_t>(end - bytes));
}

std::optional<std::string> ProgressScanner::Feed(std::string_view chunk) {
  // What the chunk before left unfinished, then this chunk; the buffer is
  // the scanner's own, so a chunk costs no allocation once it has grown.
  text_.append(chunk.data(), chunk.size());
  const std::string& text = text_;

  size_t open = text.find(kOpen);
  size_t close = open == std::string::npos ? open : text.find(')', open + kOpen.size());
  if (close == std::string::npos) {
    // Nothing complete yet: the line may go on in the next chunk.
    text_.erase(0, UnfinishedFrom(text, 0));
    return std::nullopt;
  }
  std::optional<std::string_view> seconds = PosNumber(text, open);
  hasSeconds_ = seconds.has_value();
  if (seconds) secondsText_.assign(seconds->data(), seconds->size());

  // The newest complete one is kept as the latest: the marker before the
  // last ")" of the chunk, when that comes after the first.
  size_t latestOpen = open;
  size_t latestClose = close;
  size_t lastClose = text.rfind(')');
  if (lastClose != std::string::npos && lastClose > close) {
    size_t lastOpen = text.rfind(kOpen, lastClose - kOpen.size());
    if (lastOpen != std::string::npos && lastOpen > close) {
      latestOpen = lastOpen;
      latestClose = text.find(')', lastOpen + kOpen.size());
    }
  }
  const size_t start = open + kOpen.size();
  std::string progress = text.substr(start, close - start);
  const size_t latestStart = latestOpen + kOpen.size();
  latest_.assign(text, latestStart, latestClose - latestStart);

  // Only what may begin a later progress text waits for the next chunk: not
  // a second complete one in this chunk.
  text_.erase(0, UnfinishedFrom(text, latestClose + 1));
  return progress;
}

std::optional<double> ProgressScanner::Seconds() const {
  if (!hasSeconds_) return std::nullopt;
  return ReadNumber(secondsText_);
}

std::string ProgressStatus(const std::string& progress) {
  return "正在转换, 已转换" + progress + ".";
}

std::string ClipProgress(double seconds, double clipLength) {
  double share = clipLength > 0 ? seconds / clipLength * 100.0 : 0.0;
  int percent = 0;
  if (share >= 100.0) {
    percent = 100;
  } else if (share > 0) {  // NaN and negatives stay 0
    percent = static_cast<int>(std::floor(share));
  }
  std::string text = std::to_string(percent) + "%";
  return percent < 10 ? " " + text : text;
}

}  // namespace vorelda
