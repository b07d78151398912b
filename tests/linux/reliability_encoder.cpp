// A stand-in for the encoder that misbehaves on request. The reliability
// tests copy it under the encoder's name and pick its behaviour with
// RELIABILITY_MODE:
//   record      writes its arguments, one a line, to $RELIABILITY_ARGS, then
//               behaves like quick
//   quick       one progress line, a few bytes into the -o file, exit 0
//   fail        an error on stderr, exit 3, no output file
//   forever     a partial -o file, then a progress line every 50 ms until
//               it is killed
//   silent      one progress line, then $RELIABILITY_SECONDS of silence,
//               then the end of quick
//   flood       $RELIABILITY_MB megabytes of status lines, then quick
//   garbage     NUL bytes and invalid UTF-8, also inside the progress text,
//               then quick
//   grandchild  leaves a process holding the output pipe (its pid in
//               $RELIABILITY_PIDFILE) and exits 0 after writing the -o file
//   grandstay   like grandchild, but stays silent itself until killed
//   closeout    one progress line and a partial -o file, then closes its
//               output and stays silent for a minute
//   lastchunk   several progress lines, then after a pause a last one,
//               "f (100%)", alone; exit 0
//   hang        progress, the -o file and the closing summary, then silence
//               for a minute, deaf to SIGTERM, as the real encoder spins
//               after some clips
//   clipspin    progress, then an MP3 of real frames (44.1 kHz) as long as
//               the -endpos clip, then silence for a minute, deaf to SIGTERM,
//               as the real encoder spins after some clips without a summary
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(4);
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void Say(const std::string& s) { WriteAll(1, s.data(), s.size()); }

void SleepMs(long ms) {
  struct timespec ts;
  ts.tv_sec = ms / 1000;
  ts.tv_nsec = (ms % 1000) * 1000000L;
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string StatusLine(int frame, int percent) {
  char line[128];
  std::snprintf(line, sizeof line,
                "Pos:%6.1fs %6df (%2d%%) 25.00fps Trem:   0min   0mb  A-V:0.000 [0:128]\r",
                frame / 25.0, frame, percent);
  return line;
}

// The path after -o, or empty.
std::string OutputPath(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "-o") == 0) return argv[i + 1];
  return {};
}

bool WriteFile(const std::string& path, const std::string& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  return std::fclose(f) == 0 && ok;
}

int Finish(const std::string& output) {
  Say(StatusLine(25, 50));
  if (!WriteFile(output, "ID3-stand-in-audio")) {
    std::fprintf(stderr, "cannot write %s\n", output.c_str());
    return 1;
  }
  Say("\nExiting... (End of file)\n");
  return 0;
}

// Forks a process that keeps stdout and stderr open for a minute.
void LeaveGrandchild() {
  pid_t pid = fork();
  if (pid == 0) {
    SleepMs(60000);
    _exit(0);
  }
  std::string pidFile = Env("RELIABILITY_PIDFILE");
  if (pid > 0 && !pidFile.empty()) WriteFile(pidFile, std::to_string(pid) + "\n");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = Env("RELIABILITY_MODE");
  const std::string output = OutputPath(argc, argv);

  if (mode == "record") {
    std::string args;
    for (int i = 1; i < argc; ++i) args += std::string(argv[i]) + "\n";
    if (!WriteFile(Env("RELIABILITY_ARGS"), args)) return 5;
    return Finish(output);
  }
  if (mode == "quick") return Finish(output);
  if (mode == "fail") {
    const char msg[] = "Cannot open file/device.\n";
    WriteAll(2, msg, sizeof msg - 1);
    return 3;
  }
  if (mode == "forever") {
    WriteFile(output, "partial");
    for (int frame = 1;; ++frame) {
      Say(StatusLine(frame, frame % 100));
      SleepMs(50);
    }
  }
  if (mode == "silent") {
    Say(StatusLine(1, 1));
    SleepMs(std::atol(Env("RELIABILITY_SECONDS").c_str()) * 1000);
    return Finish(output);
  }
  if (mode == "flood") {
    const long bytes = std::atol(Env("RELIABILITY_MB").c_str()) * 1024L * 1024L;
    std::string block;
    for (int frame = 0; block.size() < 64 * 1024; ++frame) block += StatusLine(frame, frame % 100);
    for (long sent = 0; sent < bytes; sent += static_cast<long>(block.size()))
      WriteAll(1, block.data(), block.size());
    return Finish(output);
  }
  if (mode == "garbage") {
    static const char junk[] =
        "\0\0\0\xff\xfe\xc3\x28 f (\xe2\x82 1\0\0%) \xed\xa0\x80\xf8\x88\x80\x80\x80\r"
        "Pos: 0.1s 3f (\xc0\xaf\0 7%)\0\r\0\0\0";
    WriteAll(1, junk, sizeof junk - 1);
    WriteAll(2, junk, sizeof junk - 1);
    WriteFile(output, "ID3-stand-in-audio");
    return 0;
  }
  if (mode == "grandchild") {
    LeaveGrandchild();
    return Finish(output);
  }
  if (mode == "grandstay") {
    LeaveGrandchild();
    Say(StatusLine(1, 1));
    SleepMs(60000);
    return 0;
  }
  if (mode == "closeout") {
    Say(StatusLine(1, 1));
    WriteFile(output, "partial");
    close(1);
    close(2);
    SleepMs(60000);
    return Finish(output);
  }
  if (mode == "lastchunk") {
    for (int frame = 1; frame <= 20; ++frame) Say(StatusLine(frame, frame * 4));
    WriteFile(output, "ID3-stand-in-audio");
    SleepMs(200);  // the last line comes alone, as the last chunk
    Say(StatusLine(25, 100));
    return 0;
  }
  if (mode == "clipspin") {
    signal(SIGTERM, SIG_IGN);
    double seconds = 0;
    for (int i = 1; i + 1 < argc; ++i)
      if (std::strcmp(argv[i], "-endpos") == 0) seconds = std::atof(argv[i + 1]);
    for (int frame = 1; frame <= 20; ++frame) Say(StatusLine(frame, 40 + frame));
    // 128 kbit/s stereo frames of 1152 samples, 417 bytes each.
    std::string frame(417, '\x11');
    frame.replace(0, 4, "\xFF\xFB\x90\x64");
    std::string mp3;
    for (int made = 0; made * 1152.0 < seconds * 44100; ++made) mp3 += frame;
    WriteFile(output, mp3);
    SleepMs(60000);
    return 0;
  }
  if (mode == "hang") {
    signal(SIGTERM, SIG_IGN);
    for (int frame = 1; frame <= 20; ++frame) Say(StatusLine(frame, frame * 5));
    WriteFile(output, "ID3-stand-in-audio");
    Say("\nVideo stream:   61.314 kbit/s  (7664 B/s)  size: 41540 bytes  5.420 secs  248 frames\n"
        "\nAudio stream:  106.959 kbit/s  (13369 B/s)  size: 18 bytes  7.001 secs\n");
    SleepMs(60000);
    return 0;
  }
  std::fprintf(stderr, "unknown RELIABILITY_MODE '%s'\n", mode.c_str());
  return 6;
}
