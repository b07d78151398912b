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
};

// Reads the newest output of a run (blanks as the encoder wrote them).
EncoderWords ReadEncoderWords(std::string_view tail);

// The last lines of the output worth a person's reading: at most maxLines,
// without progress lines and blank lines, joined by line feeds.
std::string LastLines(std::string_view tail, size_t maxLines);

}  // namespace vorelda
