// Ending the encoder by name on Linux: a walk through /proc.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "system/killproc.h"
#include "system/reap_posix.h"

namespace vorelda {
namespace {

// The kernel keeps at most 15 characters of a process name.
constexpr size_t kCommMax = 15;

// The first `limit` bytes of a small /proc file, or empty.
std::string ReadSmallFile(const std::string& path, size_t limit) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buf[512];
  while (text.size() < limit) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return text;
}

struct ProcEntry {
  std::string comm;
  char state = '?';
  long ppid = -1;
};

// Parses "pid (comm) state ppid ...". The name may hold blanks and ')',
// so it ends at the last ')'.
bool ParseStat(const std::string& stat, ProcEntry* entry) {
  size_t open = stat.find('(');
  size_t close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  entry->comm = stat.substr(open + 1, close - open - 1);
  const char* rest = stat.c_str() + close + 1;
  while (*rest == ' ') ++rest;
  if (!*rest) return false;
  entry->state = *rest++;
  char* end = nullptr;
  entry->ppid = std::strtol(rest, &end, 10);
  return end != rest;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name the process was started as: comm, or, when comm may have been
// cut short, the file name of argv[0]. Empty when the name cannot be told:
// a process in the middle of starting a program shows its new comm before
// its arguments, and a cut name must not match a longer one.
std::string ProcessName(const std::string& pidDir, const ProcEntry& entry) {
  if (entry.comm.size() < kCommMax) return entry.comm;
  std::string cmdline = ReadSmallFile(pidDir + "/cmdline", 8192);
  std::string argv0 = cmdline.substr(0, cmdline.find('\0'));
  return argv0.empty() ? std::string() : BaseName(argv0);
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool IsPid(const char* name) {
  if (!*name) return false;
  for (const char* p = name; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
  }
  return true;
}

// The first live child of this process with that name, or 0.
pid_t FindChild(const std::string& exeName) {
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  const long self = static_cast<long>(getpid());
  pid_t found = 0;
  while (struct dirent* d = readdir(proc)) {
    if (!IsPid(d->d_name)) continue;
    std::string dir = std::string("/proc/") + d->d_name;
    ProcEntry entry;
    if (!ParseStat(ReadSmallFile(dir + "/stat", 4096), &entry)) continue;
    if (entry.ppid != self) continue;  // never a process this program did not start
    if (entry.state == 'Z' || entry.state == 'X') continue;  // already ended
    if (!SameNameIgnoringCase(ProcessName(dir, entry), exeName)) continue;
    found = static_cast<pid_t>(std::strtol(d->d_name, nullptr, 10));
    break;
  }
  closedir(proc);
  return found;
}

}  // namespace

void KillProc(const std::string& exeName) {
  ReapExited();
  if (!exeName.empty()) {
    pid_t pid = FindChild(exeName);
    if (pid > 0 && kill(pid, SIGKILL) == 0) ReapIfRemembered(pid);
  }
  ReapExited();
}

}  // namespace vorelda
