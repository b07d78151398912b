#include "mp3/mp3length.h"

#include <cmath>
#include <vector>

namespace vorelda {

double Mp3Length::Seconds() const {
  if (sampleRate <= 0) return 0;
  return static_cast<double>(frames) * samplesPerFrame / sampleRate;
}

uint64_t Mp3Length::FramesFor(double seconds) const {
  if (sampleRate <= 0 || samplesPerFrame <= 0 || !(seconds > 0)) return 0;
  // A hair under a whole frame counts as reaching it: 7 s at 44.1 kHz is
  // 267.97 frames, which the encoder writes as 268.
  return static_cast<uint64_t>(std::ceil(seconds * sampleRate / samplesPerFrame - 1e-6));
}

Mp3Length MeasureMp3(Mp3Files& files, const std::string& path) {
  Mp3Length length;
  // Only the frames are counted: the CRC is the header's business.
  FrameScanner scanner(UINT64_MAX, false);
  if (!ScanFile(files, path, scanner)) return length;
  length.readable = true;
  length.frames = scanner.WholeFrames();
  length.onlyFrames = !scanner.MetOther();
  if (length.frames > 0) {
    length.sampleRate = scanner.First().sampleRate;
    length.samplesPerFrame = scanner.First().samples;
  }
  return length;
}

bool ScanFile(Mp3Files& files, const std::string& path, FrameScanner& scanner) {
  std::unique_ptr<ByteReader> in = files.Open(path);
  if (!in) return false;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const long n = in->Read(buffer.data(), static_cast<long>(buffer.size()));
    if (n < 0) return false;
    if (n == 0) return true;
    scanner.Feed(buffer.data(), static_cast<size_t>(n));
  }
}

}  // namespace vorelda
