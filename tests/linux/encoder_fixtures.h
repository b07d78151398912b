// Test helpers for runs of the real encoder: temporary folders, test videos
// made with ffmpeg, MP3 durations measured with ffprobe, spawned helper
// processes and a look at this process's children in /proc.
// Header-only; every helper is inline.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vorelda::testing {

// A fresh folder under $TMPDIR (or /tmp), removed with all it holds.
class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vorelda-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data())) path_ = buf.data();
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The text quoted for /bin/sh: 'it'\''s'.
inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

// Runs a shell command and returns what it wrote to stdout.
inline std::string Capture(const std::string& shellCommand) {
  std::string out;
  FILE* p = popen(shellCommand.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Runs ffmpeg with the given options (quoted for the shell) to make `path`,
// once per name: later calls, also from other test processes, reuse it. The
// file is written beside the target and renamed, so a parallel test never
// sees half a file. Returns false when ffmpeg failed.
inline bool MakeWithFfmpeg(const std::string& path, const std::string& options) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && st.st_size > 0) return true;
  size_t dot = path.rfind('.');
  std::string ext = dot == std::string::npos ? std::string() : path.substr(dot);
  std::string part = path + ".part" + std::to_string(getpid()) + ext;
  std::string cmd = "ffmpeg -nostdin -loglevel error -y " + options + " " + ShellQuote(part) +
                    " </dev/null >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) {
    std::remove(part.c_str());
    return false;
  }
  return std::rename(part.c_str(), path.c_str()) == 0;
}

// A test video of `seconds` at 160x120, 25 fps, FLV video with MP3 sound
// (a 440 Hz tone), or without a sound track.
inline bool MakeVideo(const std::string& path, int seconds, bool sound = true) {
  std::string options = "-f lavfi -i testsrc=size=160x120:rate=25";
  options += sound ? " -f lavfi -i sine=frequency=440 -c:a mp3" : " -an";
  return MakeWithFfmpeg(path, options + " -t " + std::to_string(seconds) + " -c:v flv1 -f flv");
}

// ffmpeg's input options for sound that tells the time: second n plays a
// tone of 300 + 100 n Hz, so the first moments of an output say where in
// the input it began.
inline std::string TimedTone() {
  return "-f lavfi -i 'aevalsrc=sin(2*PI*(300+100*floor(t))*t):s=44100'";
}

// A 20 s H.264/AAC MPEG transport stream with TimedTone() sound, in 188-byte
// packets, or with camcorder the 192-byte ones of .m2ts files.
inline bool MakeTransportStream(const std::string& path, bool camcorder) {
  return MakeWithFfmpeg(path, "-f lavfi -i testsrc=size=160x120:rate=25 " + TimedTone() +
                                  " -t 20 -c:v libx264 -c:a aac -f mpegts" +
                                  (camcorder ? " -mpegts_m2ts_mode 1" : ""));
}

// The pitch of the first half second of an audio file in Hz, from its zero
// crossings; negative when ffmpeg decoded nothing.
inline double OpeningHz(const std::string& path) {
  std::string pcm = Capture("ffmpeg -nostdin -v error -i " + ShellQuote(path) +
                            " -t 0.5 -ac 1 -f s16le - 2>/dev/null");
  if (pcm.size() < 4) return -1;
  size_t crossings = 0;
  int16_t last = 0;
  for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
    int16_t sample;
    std::memcpy(&sample, pcm.data() + i, 2);
    if (i > 0 && (sample < 0) != (last < 0)) ++crossings;
    last = sample;
  }
  // Two crossings a period: over half a second, as many as the frequency.
  return static_cast<double>(crossings);
}

// Whether an MP3 of TimedTone() sound begins on the given second of the
// input, within 0.05 s, at the right pitch, and (when length is given) lasts
// that long: tests/common/tone.py measures it.
inline ::testing::AssertionResult BeginsAt(const std::string& mp3, double second,
                                           double length = -1) {
  std::string cmd = "python3 " + ShellQuote(VORELDA_TONE_SCRIPT) + " " + ShellQuote(mp3) +
                    " --begin " + std::to_string(second);
  if (length >= 0) cmd += " --length " + std::to_string(length);
  std::string said = Capture(cmd + " 2>&1 && echo ok");
  if (said.find("\nok") != std::string::npos) return ::testing::AssertionSuccess() << said;
  return ::testing::AssertionFailure() << mp3 << ": " << said;
}

// The playing time of an audio file in seconds: the sum of its packet
// durations (a raw MP3 has no header, so the container's duration is a
// guess). Negative when ffprobe read nothing.
inline double AudioSeconds(const std::string& path) {
  std::string out = Capture("ffprobe -v error -select_streams a:0 -show_entries packet=duration_time"
                            " -of csv=p=0 " + ShellQuote(path) + " 2>/dev/null");
  std::istringstream lines(out);
  std::string line;
  double total = 0;
  bool any = false;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    total += std::strtod(line.c_str(), nullptr);
    any = true;
  }
  return any ? total : -1;
}

// The folder's entries, sorted, without "." and "..".
inline std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Copies a program (e.g. /bin/sleep) under another name, executable.
inline bool CopyProgram(const std::string& from, const std::string& to) {
  std::error_code ec;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return false;
  return chmod(to.c_str(), 0755) == 0;
}

// Starts a program as a child of this process, output to /dev/null.
// Returns its pid, or -1.
inline pid_t Spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

// One line of /proc/PID/stat, split: state and parent. False when the
// process is gone.
inline bool ProcState(pid_t pid, char* state, long* ppid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(f, stat)) return false;
  size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return false;
  *state = stat[close + 2];
  *ppid = std::strtol(stat.c_str() + close + 3, nullptr, 10);
  return true;
}

// The children of this process as pids, with their states.
struct ChildProc {
  pid_t pid;
  char state;
};
inline std::vector<ChildProc> OwnChildren() {
  std::vector<ChildProc> kids;
  DIR* d = opendir("/proc");
  if (!d) return kids;
  const long self = getpid();
  while (struct dirent* e = readdir(d)) {
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || *end) continue;
    char state;
    long ppid;
    if (ProcState(static_cast<pid_t>(pid), &state, &ppid) && ppid == self)
      kids.push_back({static_cast<pid_t>(pid), state});
  }
  closedir(d);
  return kids;
}

inline std::vector<pid_t> OwnZombies() {
  std::vector<pid_t> z;
  for (const auto& c : OwnChildren())
    if (c.state == 'Z') z.push_back(c.pid);
  return z;
}

// Waits up to `seconds` for a child of ours to end and reaps it. Returns
// the wait status, or -1 if it is still running.
inline int ReapWithin(pid_t pid, double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    if (r < 0) return -2;  // not ours, or already reaped
    if (std::chrono::steady_clock::now() >= until) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Ends and reaps a child that a test started.
inline void KillAndReap(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// A small disk of its own: a tmpfs of `bytes` mounted on `dir` (which must
// exist), detached again when the object goes. Needs root; error() says why
// the mount was refused.
class SmallDisk {
 public:
  SmallDisk(const std::string& dir, size_t bytes)
      : dir_(dir), options_("size=" + std::to_string(bytes)) {
    if (mount("tmpfs", dir.c_str(), "tmpfs", 0, options_.c_str()) == 0) {
      mounted_ = true;
    } else {
      error_ = "mount tmpfs on " + dir + ": " + std::strerror(errno);
    }
  }
  ~SmallDisk() {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

  // Remounts it read-only; false (and error()) when that was refused.
  bool MakeReadOnly() {
    if (mount("tmpfs", dir_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, options_.c_str()) == 0)
      return true;
    error_ = "remount " + dir_ + " read-only: " + std::strerror(errno);
    return false;
  }

 private:
  std::string dir_;
  std::string options_;
  bool mounted_ = false;
  std::string error_;
};

}  // namespace vorelda::testing
