#include "encoder/lastwords.h"

#include <vector>

namespace vorelda {
namespace {

// The closing summary: "Video stream: ... size: N bytes ..." and, when the
// run had sound, "Audio stream: ... size: N bytes  S secs".
constexpr std::string_view kVideoSummary = "Video stream:";
constexpr std::string_view kAudioSummary = "Audio stream:";
constexpr std::string_view kSize = "size:";
// Errors that end the run with exit code 1.
constexpr std::string_view kNoOutput = "Cannot open output file";
constexpr std::string_view kNoDemuxer = "Cannot open demuxer.";
constexpr std::string_view kNoInput = "Cannot open file/device.";
constexpr std::string_view kNoVideo = "Video stream is mandatory!";

bool Has(std::string_view text, std::string_view what) {
  return text.find(what) != std::string_view::npos;
}

// The lines of the text, split at CR and LF, without their ends.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// The byte count after "size:" on a summary line.
std::optional<uint64_t> SizeOn(std::string_view line) {
  size_t at = line.find(kSize);
  if (at == std::string_view::npos) return std::nullopt;
  at += kSize.size();
  while (at < line.size() && line[at] == ' ') ++at;
  uint64_t value = 0;
  size_t digits = 0;
  for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at, ++digits) {
    if (value > (UINT64_MAX - 9) / 10) return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(line[at] - '0');
  }
  if (digits == 0) return std::nullopt;
  return value;
}

// A status line, or the end of one that the kept output begins with.
bool IsProgressLine(std::string_view line) {
  return Has(line, "Pos:") || (Has(line, "f (") && Has(line, "fps"));
}

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

EncoderWords ReadEncoderWords(std::string_view tail) {
  EncoderWords words;
  for (std::string_view line : Lines(tail)) {
    if (Has(line, kVideoSummary)) {
      words.summary = true;
    } else if (Has(line, kAudioSummary)) {
      words.summary = true;
      words.audioBytes = SizeOn(line);
    }
  }
  words.outputUnwritable = Has(tail, kNoOutput);
  words.unknownFormat = Has(tail, kNoDemuxer);
  words.inputUnreadable = Has(tail, kNoInput);
  words.noVideo = Has(tail, kNoVideo);
  return words;
}

bool SummarySpotter::Feed(std::string_view chunk) {
  if (seen_) return true;
  // The summary opens with its video line, or its audio line when the run
  // copied no video; both markers have the same length.
  static_assert(kVideoSummary.size() == kAudioSummary.size());
  carry_ += chunk;
  seen_ = Has(carry_, kVideoSummary) || Has(carry_, kAudioSummary);
  const size_t keep = kVideoSummary.size() - 1;
  if (carry_.size() > keep) carry_.erase(0, carry_.size() - keep);
  return seen_;
}

std::string LastLines(std::string_view tail, size_t maxLines) {
  std::vector<std::string_view> kept;
  for (std::string_view line : Lines(tail)) {
    if (!IsBlank(line) && !IsProgressLine(line)) kept.push_back(line);
  }
  size_t first = kept.size() > maxLines ? kept.size() - maxLines : 0;
  std::string out;
  for (size_t i = first; i < kept.size(); ++i) {
    if (!out.empty()) out += '\n';
    out += kept[i];
  }
  return out;
}

}  // namespace vorelda
