// Reading an MPEG audio Layer III stream frame by frame: the frame header,
// and a scanner that walks a whole stream in pieces and says whether it is
// clean audio (frames back to back from the first byte to the last, all of
// one kind) and what an information header needs to know about it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorelda {

struct FrameHeader {
  uint8_t versionBits = 0;   // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
  uint8_t bitrateIndex = 0;  // 1..14 (free format is not taken)
  uint8_t rateIndex = 0;     // 0..2
  bool mpeg1 = false;
  bool mono = false;
  bool padded = false;
  bool crcProtected = false;
  int kbps = 0;
  int sampleRate = 0;
  int bytes = 0;    // the whole frame, header included
  int samples = 0;  // per channel: 1152 for MPEG-1, 576 otherwise
  std::array<uint8_t, 4> raw{};
};

// The Layer III frame header in the four bytes at p, or nothing when they
// are not one.
std::optional<FrameHeader> ReadFrameHeader(const uint8_t* p);

// Bit rate of a Layer III bitrate index (1..14) in kbit/s.
int LayerThreeKbps(bool mpeg1, int bitrateIndex);

// Bytes of a Layer III frame.
int LayerThreeFrameBytes(bool mpeg1, int kbps, int sampleRate, bool padded);

// Bytes of the side information that follows the header (without a CRC).
int SideInfoBytes(bool mpeg1, bool mono);

enum class StreamVerdict {
  Clean,
  Empty,         // no bytes at all
  NotMpegAudio,  // something other than back-to-back frames of one kind
  Truncated,     // the last frame is cut short
  HasHeader,     // the first frame already is an information header
  TooLarge,      // beyond what the header's 32-bit byte count holds
};

struct StreamFacts {
  FrameHeader first;
  uint64_t frames = 0;
  uint64_t bytes = 0;
  bool constantRate = true;
  uint16_t crc = 0;  // of every byte of the stream
  // Where the frame that starts each hundredth of the playing time begins,
  // as a byte offset into the stream (close estimates on long streams).
  std::array<uint64_t, 100> seekOffsets{};
};

class FrameScanner {
 public:
  // Takes at most maxFrames frames: the stream ends where the next one
  // would begin, whatever follows. Without withCrc the stream's CRC is not
  // summed (a scan that only counts frames) and Finish gives 0 for it.
  explicit FrameScanner(uint64_t maxFrames = UINT64_MAX, bool withCrc = true)
      : maxFrames_(maxFrames), withCrc_(withCrc) {}
  void Feed(const char* data, size_t size);
  StreamVerdict Finish(StreamFacts* facts) const;

  // The whole frames from the first byte up to the first that is not one
  // (a frame cut short at the end is not counted), and the first frame's
  // header when there is one.
  uint64_t WholeFrames() const;
  const FrameHeader& First() const { return first_; }
  // Whether something other than frames of the first one's kind was met.
  bool MetOther() const { return failed_; }

 private:
  void NoteFrameStart(uint64_t offset);
  uint64_t OffsetOfFrame(uint64_t index) const;

  uint64_t maxFrames_;
  bool withCrc_;
  bool full_ = false;  // maxFrames_ frames taken
  bool failed_ = false;
  uint64_t bytes_ = 0;
  uint64_t frames_ = 0;
  uint64_t remaining_ = 0;  // bytes of the current frame still to come
  uint8_t header_[4] = {};
  int have_ = 0;  // bytes of the next header seen so far
  FrameHeader first_;
  bool constantRate_ = true;
  uint16_t crc_ = 0;
  std::string head_;  // the stream's first bytes
  // The start of every stride_-th frame, thinned out as the stream grows so
  // that a long stream costs no more memory than a short one.
  std::vector<uint64_t> starts_;
  uint64_t stride_ = 1;
};

}  // namespace vorelda
