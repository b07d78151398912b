#include "mp3/xing.h"

#include <algorithm>

#include "mp3/crc16.h"

namespace vorelda {
namespace {

// "Xing" or "Info", flags, frames, bytes, the seek table and a quality.
constexpr size_t kXingBytes = 4 + 4 + 4 + 4 + 100 + 4;
// The encoder's tag behind it, its own CRC last.
constexpr size_t kTagBytes = 36;

// The fields present: frames, bytes, seek table, quality.
constexpr uint32_t kAllFields = 0x0F;

// The tag's layout revision, in the upper half of its method byte.
constexpr uint8_t kTagRevision = 1;
constexpr uint8_t kMethodUnknown = 0;
constexpr uint8_t kMethodConstant = 1;

void Put32(std::string& s, size_t at, uint32_t v) {
  s[at] = static_cast<char>(v >> 24);
  s[at + 1] = static_cast<char>(v >> 16);
  s[at + 2] = static_cast<char>(v >> 8);
  s[at + 3] = static_cast<char>(v);
}

void Put16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v >> 8);
  s[at + 1] = static_cast<char>(v);
}

int Clamp12(int v) { return std::clamp(v, 0, 4095); }

// The lowest bitrate index at or above `from` whose frame holds `needed`
// bytes without padding, or 0.
int FittingIndex(const FrameHeader& kind, int from, size_t needed) {
  for (int index = std::max(from, 1); index <= 14; ++index) {
    int bytes =
        LayerThreeFrameBytes(kind.mpeg1, LayerThreeKbps(kind.mpeg1, index), kind.sampleRate, false);
    if (static_cast<size_t>(bytes) >= needed) return index;
  }
  return 0;
}

}  // namespace

std::string InfoFrame(const StreamFacts& stream, const EncoderTag& encoder) {
  const FrameHeader& kind = stream.first;
  const size_t xing = 4 + static_cast<size_t>(SideInfoBytes(kind.mpeg1, kind.mono));
  const size_t needed = xing + kXingBytes + kTagBytes;
  // A constant-rate stream keeps its rate in the header frame where the
  // frame is large enough, so that every frame of the file has one size.
  int index = FittingIndex(kind, stream.constantRate ? kind.bitrateIndex : 1, needed);
  if (index == 0) return {};
  const int kbps = LayerThreeKbps(kind.mpeg1, index);
  std::string frame(
      static_cast<size_t>(LayerThreeFrameBytes(kind.mpeg1, kbps, kind.sampleRate, false)), '\0');

  // The stream's own header with the new bitrate, no padding and no CRC;
  // the private, mode, copyright, original and emphasis bits are kept, the
  // joint-stereo extension cleared.
  frame[0] = static_cast<char>(0xFF);
  frame[1] = static_cast<char>(0xE0 | (kind.versionBits << 3) | (1 << 1) | 1);
  frame[2] = static_cast<char>((index << 4) | (kind.rateIndex << 2) | (kind.raw[2] & 0x01));
  frame[3] = static_cast<char>(kind.raw[3] & ~0x30);

  const uint64_t total = stream.bytes + frame.size();
  frame.replace(xing, 4, stream.constantRate ? "Info" : "Xing");
  Put32(frame, xing + 4, kAllFields);
  Put32(frame, xing + 8, static_cast<uint32_t>(stream.frames));
  Put32(frame, xing + 12, static_cast<uint32_t>(total));
  for (size_t i = 0; i < stream.seekOffsets.size(); ++i) {
    // Where that hundredth starts in the whole file, in 256ths of it.
    uint64_t at = frame.size() + stream.seekOffsets[i];
    frame[xing + 16 + i] = static_cast<char>(std::min<uint64_t>(255, at * 256 / total));
  }
  Put32(frame, xing + 116, 0);  // quality: not known

  const size_t tag = xing + kXingBytes;
  std::string name = encoder.name.substr(0, 9);
  name.resize(9, ' ');
  frame.replace(tag, 9, name);
  frame[tag + 9] = static_cast<char>((kTagRevision << 4) |
                                     (stream.constantRate ? kMethodConstant : kMethodUnknown));
  // Lowpass, peak, gains and encoding flags are not known: 0.
  frame[tag + 20] = static_cast<char>(stream.constantRate ? std::min(kind.kbps, 255) : 0);
  const int delay = Clamp12(encoder.delay);
  const int padding = Clamp12(encoder.padding);
  frame[tag + 21] = static_cast<char>(delay >> 4);
  frame[tag + 22] = static_cast<char>(((delay & 0x0F) << 4) | (padding >> 8));
  frame[tag + 23] = static_cast<char>(padding & 0xFF);
  Put32(frame, tag + 28, static_cast<uint32_t>(total));
  Put16(frame, tag + 32, stream.crc);
  Put16(frame, tag + 34, Crc16(0, frame.data(), tag + 34));
  return frame;
}

}  // namespace vorelda
