// The information header a player reads at the start of an MP3: one silent
// Layer III frame that holds the stream's frame count, byte count and
// 100-entry seek table ("Xing" for a variable rate, "Info" for a constant
// one), followed by the encoder's tag with what is known about the
// encoding, such as the encoder delay a player trims for gapless playback.
#pragma once

#include <string>

#include "mp3/mp3frames.h"

namespace vorelda {

// What the header can say about the encoder. Unknown numbers stay 0.
struct EncoderTag {
  std::string name;  // at most 9 characters, e.g. "LAME3.100"
  int delay = 0;     // samples the encoder added before the sound, 0..4095
  int padding = 0;   // samples it added after the sound, 0..4095
};

// The header frame to put before the stream's frames, or an empty text when
// no frame of the stream's kind can hold it.
std::string InfoFrame(const StreamFacts& stream, const EncoderTag& encoder);

}  // namespace vorelda
