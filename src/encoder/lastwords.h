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
};

// Reads the newest output of a run (blanks as the encoder wrote them).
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
// without progress lines and blank lines, joined by line feeds.
std::string LastLines(std::string_view tail, size_t maxLines);

}  // namespace vorelda
