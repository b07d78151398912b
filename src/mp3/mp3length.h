// How long an MP3 plays: its whole frames, counted from the first byte, as
// the encoder left them, also while it is still writing.
#pragma once

#include <cstdint>
#include <string>

#include "mp3/mp3files.h"
#include "mp3/mp3frames.h"

namespace vorelda {

struct Mp3Length {
  bool readable = false;   // the file could be read
  uint64_t frames = 0;     // whole frames from the first byte
  bool onlyFrames = false; // nothing but frames of one kind, the last one maybe cut short
  int sampleRate = 0;      // of the first frame; 0 without frames
  int samplesPerFrame = 0;

  double Seconds() const;
  // How many frames play `seconds`, the last one reaching at or past it.
  uint64_t FramesFor(double seconds) const;
};

Mp3Length MeasureMp3(Mp3Files& files, const std::string& path);

// Feeds the whole file to the scanner; false when it cannot be opened or a
// read fails.
bool ScanFile(Mp3Files& files, const std::string& path, FrameScanner& scanner);

}  // namespace vorelda
