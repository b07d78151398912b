// What the encoder's last output says about how its run went.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorelda {

struct EncoderWords {
  bool summary = false;                // the closing summary was written
  std::optional<uint64_t> audioBytes;  // its audio stream's size, when it has one
  bool outputUnwritable = false;       // the output file could not be opened
  bool unknownFormat = false;          // no demuxer knows the input
  bool inputUnreadable = false;        // the input could not be opened
  bool noVideo = false;                // the input has no video stream, which the encoder needs
  bool soundAlone = false;             // the input had no picture: the encoder took its sound alone
  std::optional<double> audioSeconds;  // the summary's length of the sound it wrote
  std::string missingCodec;            // the sound's codec it has no decoder for ("Opus", "0x1234")
  bool damaged = false;                // the container's index is missing: damaged or incomplete
  bool broken = false;                 // the reader knew the kind of file but not its headers
  bool partial = false;                // the input ended inside its own data: a file cut short
  bool formatChange = false;           // the sound's format changed midway
  bool resampled = false;              // ... and the encoder says it resampled the change
  std::string evidence;                // the lines that said the above, joined by line feeds
};

// Reads a run's output, or the lines kept of it (blanks as the encoder
// wrote them).
EncoderWords ReadEncoderWords(std::string_view tail);

// Spots the start of the closing summary in output fed chunk by chunk, also
// when a chunk boundary cuts its first words.
class SummarySpotter {
 public:
  // Whether the summary has begun in the output fed so far, this chunk included.
  bool Feed(std::string_view chunk);

 private:
  std::string carry_;  // the end of the last chunk, which may begin the words
  bool seen_ = false;
};

// The last lines of the output worth a person's reading: at most maxLines,
// without noise (progress lines, per-frame notes, blank lines), joined by
// line feeds.
std::string LastLines(std::string_view tail, size_t maxLines);

}  // namespace vorelda
