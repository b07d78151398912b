#include "encoder/lastwords.h"

#include "encoder/runlog.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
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
// An encoder that takes a file of sound alone says so first; its summary
// then has its audio line only.
constexpr std::string_view kSoundAlone = "No video: encoding the sound alone.";
// Warnings of a run that still exits with 0.
constexpr std::string_view kNoCodec = "Cannot find codec for audio format 0x";
constexpr std::string_view kNoIndex[] = {"moov atom not found", "missing header (moov/cmov)"};
constexpr std::string_view kPartial = "partial file";
// libavformat knew the kind of file but could not read its headers, or
// found no stream in them: the file is damaged.
constexpr std::string_view kBroken[] = {"av_open_input_stream() failed",
                                        "no audio or video headers found"};
// A change of the sound's rate or channels midway. An encoder that copes
// with it resamples and says so on a line of its own: "Audio format
// change: ... resampling ...".
constexpr std::string_view kFormatChange = "Audio format change";
constexpr std::string_view kResampledLine = "Audio format change:";
constexpr std::string_view kResampled = "resampl";
constexpr std::string_view kSecs = "secs";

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

// The seconds before "secs" on a summary line.
std::optional<double> SecondsOn(std::string_view line) {
  size_t at = line.rfind(kSecs);
  if (at == std::string_view::npos) return std::nullopt;
  while (at > 0 && line[at - 1] == ' ') --at;
  size_t from = at;
  while (from > 0 && ((line[from - 1] >= '0' && line[from - 1] <= '9') || line[from - 1] == '.'))
    --from;
  if (from == at) return std::nullopt;
  return std::strtod(std::string(line.substr(from, at - from)).c_str(), nullptr);
}

// The codec's name from the format tag the encoder writes in hex: four
// letters read backwards ("0x7375704F" is "Opus"), else the tag as written.
std::string CodecName(std::string_view line) {
  size_t at = line.find(kNoCodec) + kNoCodec.size();
  size_t end = at;
  while (end < line.size() && std::isxdigit(static_cast<unsigned char>(line[end]))) ++end;
  const std::string hex(line.substr(at, end - at));
  if (hex.empty()) return "?";
  if (hex.size() == 8) {
    const unsigned long tag = std::strtoul(hex.c_str(), nullptr, 16);
    std::string name;
    for (int i = 0; i < 4; ++i) {
      const char c = static_cast<char>((tag >> (8 * i)) & 0xFF);
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != ' ') return "0x" + hex;
      name += c;
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (!name.empty()) return name;
  }
  return "0x" + hex;
}

}  // namespace

EncoderWords ReadEncoderWords(std::string_view tail) {
  EncoderWords words;
  auto note = [&words](std::string_view line) {
    if (Has(words.evidence, line)) return;
    if (!words.evidence.empty()) words.evidence += '\n';
    words.evidence += line;
  };
  for (std::string_view line : Lines(tail)) {
    if (Has(line, kVideoSummary)) {
      words.summary = true;
    } else if (Has(line, kAudioSummary)) {
      words.summary = true;
      words.audioBytes = SizeOn(line);
      words.audioSeconds = SecondsOn(line);
    }
    if (Has(line, kNoCodec)) {
      if (words.missingCodec.empty()) words.missingCodec = CodecName(line);
      note(line);
    }
    for (std::string_view marker : kNoIndex) {
      if (Has(line, marker)) {
        words.damaged = true;
        note(line);
      }
    }
    for (std::string_view marker : kBroken) {
      if (Has(line, marker)) {
        words.broken = true;
        note(line);
      }
    }
    if (Has(line, kPartial)) {
      words.partial = true;
      note(line);
    }
    if (Has(line, kFormatChange)) {
      words.formatChange = true;
      if (line.substr(0, kResampledLine.size()) == kResampledLine && Has(line, kResampled))
        words.resampled = true;
      note(line);
    }
  }
  words.outputUnwritable = Has(tail, kNoOutput);
  words.unknownFormat = Has(tail, kNoDemuxer);
  words.inputUnreadable = Has(tail, kNoInput);
  words.noVideo = Has(tail, kNoVideo);
  words.soundAlone = Has(tail, kSoundAlone);
  return words;
}

bool SummarySpotter::Feed(std::string_view chunk) {
  if (seen_) return true;
  // The summary opens with its video line, or its audio line when the run
  // copied no video; both markers have the same length.
  static_assert(kVideoSummary.size() == kAudioSummary.size());
  constexpr size_t keep = kVideoSummary.size() - 1;
  auto found = [](std::string_view text) {
    return Has(text, kVideoSummary) || Has(text, kAudioSummary);
  };
  // Words cut by the boundary: the end of the last chunk with the start of
  // this one. Then the chunk itself, where it lies.
  const bool carried = !carry_.empty();
  if (carried) {
    carry_.append(chunk.data(), std::min(chunk.size(), keep));
    seen_ = found(carry_);
  }
  seen_ = seen_ || found(chunk);
  // What may begin the words in the next chunk: the last bytes fed.
  if (chunk.size() >= keep) {
    carry_.assign(chunk.data() + chunk.size() - keep, keep);
  } else {
    if (!carried) carry_.assign(chunk.data(), chunk.size());  // else the chunk is in it already
    if (carry_.size() > keep) carry_.erase(0, carry_.size() - keep);
  }
  return seen_;
}

std::string LastLines(std::string_view tail, size_t maxLines) {
  std::vector<std::string_view> kept;
  for (std::string_view line : Lines(tail)) {
    if (!IsNoiseLine(line)) kept.push_back(line);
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
