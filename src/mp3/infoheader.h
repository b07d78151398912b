// Gives the MP3 the encoder left an information header, so that players
// show its true length and seek in it: the file is read, a new one with the
// header frame before the same audio frames is written beside it and then
// takes its place. Any failure leaves the encoder's file as it was.
#pragma once

#include <cstdint>
#include <string>

#include "mp3/mp3files.h"
#include "mp3/xing.h"

namespace vorelda {

enum class HeaderResult {
  Written,
  NotCleanAudio,  // empty, not MPEG audio, cut short, too large
  HasHeader,      // it already has one
  ReadFailed,
  WriteFailed,  // no new file beside it, or a write to it failed
  ReplaceFailed,
};

// Every frame of the stream.
inline constexpr uint64_t kAllFrames = UINT64_MAX;

// With keepFrames, only the first keepFrames frames stay: the new file ends
// at that frame boundary, and its header counts them alone.
HeaderResult AddInfoHeader(Mp3Files& files, const std::string& path, const EncoderTag& encoder,
                           uint64_t keepFrames = kAllFrames);

}  // namespace vorelda
