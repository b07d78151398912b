// A stand-in encoder that works like the real one: for every frame it spends
// a fixed stretch of busy CPU time, then writes one status line and flushes
// it, about 75 bytes a frame. The Windows benchmark places it as
// mencoder.exe to compare a run through the tool with a bare run, where a
// stand-in that only floods its output would measure nothing but reading.
//
// VORELDA_FAKE_SCENARIO=paced:FRAMES:MICROSECONDS_PER_FRAME
// (default paced:15000:333, about the Debian encoder's pace on this kind of
// input: 3000 frames a second). Writes a few bytes to the file after -o.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

void Work(std::chrono::microseconds amount) {
  const Clock::time_point until = Clock::now() + amount;
  volatile unsigned sink = 0;
  while (Clock::now() < until) {
    for (int i = 0; i < 64; ++i) sink = sink + static_cast<unsigned>(i);
  }
}

}  // namespace

int main(int argc, char** argv) {
  long frames = 15000, perFrameUs = 333;
  if (const char* s = std::getenv("VORELDA_FAKE_SCENARIO")) {
    if (std::strncmp(s, "paced:", 6) == 0) {
      char* end = nullptr;
      frames = std::strtol(s + 6, &end, 10);
      if (end && *end == ':') perFrameUs = std::strtol(end + 1, nullptr, 10);
    }
  }
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "-o") == 0) {
      if (std::FILE* out = std::fopen(argv[i + 1], "wb")) {
        std::fputs("paced stand-in output\n", out);
        std::fclose(out);
      }
    }
  }

  std::fputs("MEncoder stand-in (paced)\n", stdout);
  std::fflush(stdout);
  for (long f = 1; f <= frames; ++f) {
    Work(std::chrono::microseconds(perFrameUs));
    std::printf("Pos:%6.1fs %6ldf (%2ld%%)  0.00fps Trem:   0min   0mb  A-V:0.000 [0:0]\r",
                static_cast<double>(f) * 0.04, f, f * 100 / frames);
    std::fflush(stdout);
  }
  std::fputs("\nExiting... (End of file)\n", stdout);
  std::fflush(stdout);
  return 0;
}
