#include "mp3/mp3frames.h"

#include <algorithm>
#include <cstring>

#include "mp3/crc16.h"

namespace vorelda {
namespace {

constexpr int kKbpsMpeg1[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr int kKbpsMpeg2[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
constexpr int kRatesMpeg1[3] = {44100, 48000, 32000};

// Enough of the stream's start to find an information header in its first
// frame.
constexpr size_t kHeadBytes = 64;

// How many frame starts the scanner keeps at most.
constexpr size_t kMaxStarts = 4096;

bool SameKind(const FrameHeader& a, const FrameHeader& b) {
  return a.versionBits == b.versionBits && a.rateIndex == b.rateIndex && a.mono == b.mono;
}

bool HeadHas(const std::string& head, size_t at, const char* tag) {
  return head.size() >= at + 4 && head.compare(at, 4, tag) == 0;
}

}  // namespace

int LayerThreeKbps(bool mpeg1, int bitrateIndex) {
  if (bitrateIndex < 1 || bitrateIndex > 14) return 0;
  return mpeg1 ? kKbpsMpeg1[bitrateIndex] : kKbpsMpeg2[bitrateIndex];
}

int LayerThreeFrameBytes(bool mpeg1, int kbps, int sampleRate, bool padded) {
  if (sampleRate <= 0) return 0;
  return (mpeg1 ? 144000 : 72000) * kbps / sampleRate + (padded ? 1 : 0);
}

int SideInfoBytes(bool mpeg1, bool mono) {
  if (mpeg1) return mono ? 17 : 32;
  return mono ? 9 : 17;
}

std::optional<FrameHeader> ReadFrameHeader(const uint8_t* p) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return std::nullopt;
  FrameHeader h;
  h.versionBits = static_cast<uint8_t>((p[1] >> 3) & 3);
  if (h.versionBits == 1) return std::nullopt;      // reserved
  if (((p[1] >> 1) & 3) != 1) return std::nullopt;  // Layer III only
  h.bitrateIndex = static_cast<uint8_t>(p[2] >> 4);
  h.rateIndex = static_cast<uint8_t>((p[2] >> 2) & 3);
  if (h.bitrateIndex == 0 || h.bitrateIndex == 15 || h.rateIndex == 3) return std::nullopt;
  h.mpeg1 = h.versionBits == 3;
  h.crcProtected = (p[1] & 1) == 0;
  h.padded = (p[2] >> 1) & 1;
  h.mono = (p[3] >> 6) == 3;
  h.kbps = LayerThreeKbps(h.mpeg1, h.bitrateIndex);
  h.sampleRate = kRatesMpeg1[h.rateIndex] >> (h.versionBits == 3 ? 0 : h.versionBits == 2 ? 1 : 2);
  h.bytes = LayerThreeFrameBytes(h.mpeg1, h.kbps, h.sampleRate, h.padded);
  h.samples = h.mpeg1 ? 1152 : 576;
  std::memcpy(h.raw.data(), p, 4);
  return h;
}

void FrameScanner::Feed(const char* data, size_t size) {
  if (failed_ || full_ || size == 0) return;
  if (head_.size() < kHeadBytes) head_.append(data, std::min(size, kHeadBytes - head_.size()));

  const auto* p = reinterpret_cast<const uint8_t*>(data);
  size_t i = 0;
  while (i < size) {
    if (remaining_ > 0) {
      const size_t take = static_cast<size_t>(std::min<uint64_t>(remaining_, size - i));
      remaining_ -= take;
      i += take;
      continue;
    }
    if (have_ == 0 && frames_ == maxFrames_) {
      // The stream ends here; a header begun in the last chunk cannot be
      // pending, as have_ is 0.
      full_ = true;
      size = i;
      break;
    }
    header_[have_++] = p[i++];
    if (have_ < 4) continue;
    have_ = 0;
    std::optional<FrameHeader> h = ReadFrameHeader(header_);
    if (!h || (frames_ > 0 && !SameKind(*h, first_))) {
      failed_ = true;
      return;
    }
    if (frames_ == 0) {
      first_ = *h;
    } else if (h->bitrateIndex != first_.bitrateIndex) {
      constantRate_ = false;
    }
    NoteFrameStart(bytes_ + i - 4);
    ++frames_;
    remaining_ = static_cast<uint64_t>(h->bytes - 4);
  }
  if (withCrc_) crc_ = Crc16(crc_, data, size);
  bytes_ += size;
}

uint64_t FrameScanner::WholeFrames() const {
  if (!failed_ && remaining_ > 0) return frames_ - 1;
  return frames_;
}

void FrameScanner::NoteFrameStart(uint64_t offset) {
  if (frames_ % stride_ != 0) return;
  if (starts_.size() == kMaxStarts) {
    // Keep every other start: those of the frames at twice the stride.
    for (size_t k = 0; k < kMaxStarts / 2; ++k) starts_[k] = starts_[2 * k];
    starts_.resize(kMaxStarts / 2);
    stride_ *= 2;
    if (frames_ % stride_ != 0) return;
  }
  starts_.push_back(offset);
}

uint64_t FrameScanner::OffsetOfFrame(uint64_t index) const {
  // Between the two kept starts around it, in proportion.
  const uint64_t k = index / stride_;
  const uint64_t from = starts_[k];
  uint64_t to = bytes_;
  uint64_t span = frames_ - k * stride_;
  if (k + 1 < starts_.size()) {
    to = starts_[k + 1];
    span = stride_;
  }
  return from + (to - from) * (index - k * stride_) / span;
}

StreamVerdict FrameScanner::Finish(StreamFacts* facts) const {
  if (failed_) return StreamVerdict::NotMpegAudio;
  if (bytes_ == 0) return StreamVerdict::Empty;
  if (have_ > 0 || remaining_ > 0) return StreamVerdict::Truncated;
  // An information header sits behind the side information; the
  // Fraunhofer kind at a fixed place.
  const size_t at = 4 + static_cast<size_t>(SideInfoBytes(first_.mpeg1, first_.mono));
  if (HeadHas(head_, at, "Xing") || HeadHas(head_, at, "Info") || HeadHas(head_, 36, "VBRI"))
    return StreamVerdict::HasHeader;
  // The header frame adds at most a few KiB to the byte count it holds.
  if (bytes_ > 0xFFFFFFFFull - 4096) return StreamVerdict::TooLarge;

  facts->first = first_;
  facts->frames = frames_;
  facts->bytes = bytes_;
  facts->constantRate = constantRate_;
  facts->crc = crc_;
  for (size_t i = 0; i < facts->seekOffsets.size(); ++i)
    facts->seekOffsets[i] = OffsetOfFrame(frames_ * i / facts->seekOffsets.size());
  return StreamVerdict::Clean;
}

}  // namespace vorelda
