#include "encoder/chunk.h"

namespace vorelda {
namespace {

constexpr std::string_view kOpen = "f (";
// An unfinished progress text longer than this is not a progress text.
constexpr size_t kMaxPending = 128;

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

std::optional<std::string> ProgressScanner::Feed(std::string_view chunk) {
  std::string text = carry_;
  text.append(chunk.data(), chunk.size());
  carry_.clear();

  size_t open = text.find(kOpen);
  if (open == std::string::npos) {
    // Keep a tail that might be the start of "f (" split by the read.
    size_t keep = std::min(text.size(), kOpen.size() - 1);
    carry_ = text.substr(text.size() - keep);
    return std::nullopt;
  }
  size_t start = open + kOpen.size();
  size_t close = text.find(')', start);
  if (close == std::string::npos) {
    // The progress text goes on in the next chunk.
    if (text.size() - open <= kMaxPending) carry_ = text.substr(open);
    return std::nullopt;
  }
  // Anything after the reported one waits for the next chunk only if it is
  // itself unfinished at the very end.
  size_t lastOpen = text.rfind(kOpen);
  if (lastOpen > close && text.find(')', lastOpen + kOpen.size()) == std::string::npos &&
      text.size() - lastOpen <= kMaxPending) {
    carry_ = text.substr(lastOpen);
  } else {
    size_t keep = std::min(text.size() - close - 1, kOpen.size() - 1);
    carry_ = text.substr(text.size() - keep);
  }
  return text.substr(start, close - start);
}

std::string ProgressStatus(const std::string& progress) {
  return "正在转换, 已转换" + progress + ".";
}

}  // namespace vorelda
