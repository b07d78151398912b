// A stand-in encoder that writes status lines at a steady rate and measures
// how long its own writes wait for the reader. The Windows benchmark places
// it as mencoder.exe for the timer simulation: a write that finds the pipe
// full waits in WriteFile until the tool reads, which is the stall the pipe
// size has to prevent.
//
// VORELDA_FAKE_SCENARIO=rate:BYTES_PER_SECOND:SECONDS (default
// rate:1000000:5): that many bytes of lines like the real encoder's status
// line, about 75 bytes each. It wakes every millisecond or so and writes the
// lines that have come due since in one WriteFile (about 1 KB at 1 MB/s):
// under Wine every write is a round trip to its server, and one write a line
// would keep the stand-in inside WriteFile most of the time and measure the
// server, not the pipe. The time a write waits is time the encoder's work
// stands still, so it moves the schedule of the lines after it.
//
// VORELDA_WRITE_REPORT=path: on exit, one line of key=value pairs:
//   bytes=N writes=N wall_ms=X write_ms=X blocked_ms=X blocked_writes=N
//   longest_ms=X
// wall_ms runs from the first write to the last; blocked counts the writes
// that took kBlockedMs or longer (a write the pipe has room for returns in
// tens of microseconds, under Wine too); write_ms is the time in all writes.
//
// Writes a few bytes to the file after -o. A write to a closed pipe ends it
// with code 2, as the real encoder does.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "clock_win32.h"

namespace {

const double kBlockedMs = 1.0;

struct Tally {
  long long bytes = 0;
  long writes = 0;
  double writeMs = 0;
  double blockedMs = 0;
  long blockedWrites = 0;
  double longestMs = 0;
};

// Writes all of text to standard output; returns the milliseconds it waited.
double Write(HANDLE out, const std::string& text, Tally* tally) {
  const double began = NowMs();
  size_t done = 0;
  while (done < text.size()) {
    DWORD written = 0;
    if (!WriteFile(out, text.data() + done, static_cast<DWORD>(text.size() - done), &written,
                   nullptr)) {
      ExitProcess(2);
    }
    done += written;
  }
  const double took = NowMs() - began;
  tally->bytes += static_cast<long long>(text.size());
  tally->writes += 1;
  tally->writeMs += took;
  if (took > tally->longestMs) tally->longestMs = took;
  if (took < kBlockedMs) return 0;
  tally->blockedMs += took;
  tally->blockedWrites += 1;
  return took;
}

std::string StatusLine(long frame, long frames) {
  char line[128];
  int n = std::snprintf(line, sizeof(line),
                        "Pos:%6.1fs %6ldf (%2ld%%) 250.00fps Trem:   0min   1mb  A-V:0.000 [0:128]\r",
                        static_cast<double>(frame) * 0.04, frame,
                        frames > 0 ? frame * 100 / frames : 0);
  return std::string(line, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace

int main(int argc, char** argv) {
  double rate = 1000000, seconds = 5;
  if (const char* s = std::getenv("VORELDA_FAKE_SCENARIO")) {
    if (std::strncmp(s, "rate:", 5) == 0) {
      char* end = nullptr;
      rate = std::strtod(s + 5, &end);
      if (end && *end == ':') seconds = std::strtod(end + 1, nullptr);
    }
  }
  if (rate <= 0) rate = 1;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "-o") == 0) {
      if (std::FILE* file = std::fopen(argv[i + 1], "wb")) {
        std::fputs("rate stand-in output\n", file);
        std::fclose(file);
      }
    }
  }

  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  const long long total = static_cast<long long>(rate * seconds);
  const long frames = static_cast<long>(total / 75) + 1;
  Tally tally;
  Write(out, "MEncoder stand-in (steady rate)\n", &tally);

  const double started = NowMs();
  double due = started;  // when the next line is ready
  long frame = 0;
  long long queued = 0;  // bytes made, written or not
  std::string lines;
  while (queued < total) {
    const double now = NowMs();
    lines.clear();
    while (queued < total && now >= due) {
      const std::string line = StatusLine(++frame, frames);
      due += static_cast<double>(line.size()) * 1000.0 / rate;
      queued += static_cast<long long>(line.size());
      lines += line;
    }
    if (!lines.empty()) due += Write(out, lines, &tally);
    if (queued < total) Sleep(1);
  }
  const double ended = NowMs();
  Write(out, "\nExiting... (End of file)\n", &tally);

  char path[1024];
  DWORD n = GetEnvironmentVariableA("VORELDA_WRITE_REPORT", path, sizeof(path));
  if (n > 0 && n < sizeof(path)) {
    if (std::FILE* report = std::fopen(path, "wb")) {
      std::fprintf(report,
                   "bytes=%lld writes=%ld wall_ms=%.1f write_ms=%.1f blocked_ms=%.1f "
                   "blocked_writes=%ld longest_ms=%.1f\n",
                   tally.bytes, tally.writes, ended - started, tally.writeMs, tally.blockedMs,
                   tally.blockedWrites, tally.longestMs);
      std::fclose(report);
    }
  }
  return 0;
}
