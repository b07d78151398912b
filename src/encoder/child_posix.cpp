// The child process on POSIX: fork and exec with the output on one pipe.
//
// A program that cannot be executed is reported through a close-on-exec
// pipe before Launch returns, so a missing encoder is NotFound from Launch,
// never a started child that exits 127.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include "encoder/child.h"
#include "system/reap_posix.h"

namespace vorelda {
namespace {

// Reading from a pipe whose writer is gone never raises SIGPIPE, but any
// write to a closed pipe would end the whole program: ignore the signal
// here once. The child gets its default handling back before its exec.
void IgnoreSigpipe() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa = {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGPIPE, &sa, nullptr);
  });
}

void SleepMs(int ms) {
  struct timespec ts;
  ts.tv_sec = ms / 1000;
  ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// Appends U+FFFD.
void Replacement(std::string& out) { out += "\xEF\xBF\xBD"; }

// Starts argv with standard input on /dev/null and standard output and
// standard error on writeFd. The child is killed when this program ends,
// however it ends, so an encoder never outlives it. Returns 0, or the errno
// of the fork or of the exec (a program that cannot be run is reported here,
// not as a child that exits 127).
int SpawnTiedToUs(char* const* argv, int writeFd, pid_t* pidOut) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return errno;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    int e = errno;
    close(report[0]);
    close(report[1]);
    return e;
  }
  if (pid == 0) {
    // The child: only calls that are safe after fork, up to the exec.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);  // the program ended before the line above
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(SIGPIPE, &byDefault, nullptr);
    int devnull = open("/dev/null", O_RDONLY);
    if (devnull > 0) {
      dup2(devnull, 0);
      close(devnull);
    }
    for (int fd = 1; fd <= 2; ++fd) {
      if (writeFd == fd) {
        fcntl(fd, F_SETFD, 0);  // dup2 onto itself would keep close-on-exec
      } else {
        dup2(writeFd, fd);
      }
    }
    execvp(argv[0], argv);
    int e = errno;
    ssize_t ignored = write(report[1], &e, sizeof(e));
    (void)ignored;
    _exit(127);
  }
  close(report[1]);
  int childError = 0;
  ssize_t got;
  do {
    got = read(report[0], &childError, sizeof(childError));
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof(childError))) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return childError != 0 ? childError : ENOEXEC;
  }
  *pidOut = pid;
  return 0;
}

class PosixChild : public Child {
 public:
  ~PosixChild() override { Close(); }

  LaunchStatus Launch(const EncoderCommand& command, unsigned long* systemError) override {
    Close();
    IgnoreSigpipe();
    ReapExited();
    if (systemError) *systemError = 0;

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      if (systemError) *systemError = static_cast<unsigned long>(errno);
      return LaunchStatus::PipeFailed;
    }
    if (command.argv.empty()) {
      close(fds[0]);
      close(fds[1]);
      return LaunchStatus::NotFound;
    }

    std::vector<char*> argv;
    argv.reserve(command.argv.size() + 1);
    for (const std::string& a : command.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    int rc = SpawnTiedToUs(argv.data(), fds[1], &pid);
    close(fds[1]);  // only the child may hold the write end, or the end never shows
    if (rc != 0) {
      close(fds[0]);
      return LaunchStatus::NotFound;
    }
    // The read end never blocks: a read after a full one goes without a
    // poll first, and finds out itself whether more has come.
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    pid_ = pid;
    readFd_ = fds[0];
    more_ = false;
    reaped_ = false;
    exit_ = ChildExit{};
    return LaunchStatus::Started;
  }

  WaitStatus Wait(int timeoutMs) override {
    if (readFd_ < 0) return WaitStatus::Ended;
    // The last read filled its buffer: the encoder's output is streaming,
    // and more is there as a rule.
    if (more_) return WaitStatus::Readable;
    struct pollfd p;
    p.fd = readFd_;
    p.events = POLLIN;
    p.revents = 0;
    int r = poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs);
    if (r < 0) return errno == EINTR ? WaitStatus::Idle : WaitStatus::Ended;
    if (r == 0) return WaitStatus::Idle;
    if (p.revents & POLLIN) return WaitStatus::Readable;
    return WaitStatus::Ended;  // POLLHUP, POLLERR or POLLNVAL without data
  }

  long Read(char* buffer, long size) override {
    if (readFd_ < 0 || size <= 0) return 0;
    for (;;) {
      ssize_t n = read(readFd_, buffer, static_cast<size_t>(size));
      if (n >= 0) {
        more_ = n == size;
        return static_cast<long>(n);
      }
      if (errno == EINTR) continue;
      more_ = false;
      return errno == EAGAIN || errno == EWOULDBLOCK ? kNothingYet : 0;
    }
  }

  ChildExit Status(int waitMs) override {
    if (pid_ <= 0 || reaped_) return exit_;
    const int step = 10;
    int waited = 0;
    for (;;) {
      if (TryReap()) return exit_;
      if (waited >= waitMs) return exit_;
      int ms = std::min(step, waitMs - waited);
      SleepMs(ms);
      waited += ms;
    }
  }

  void Close() override {
    if (readFd_ >= 0) {
      close(readFd_);
      readFd_ = -1;
    }
    more_ = false;
    if (pid_ > 0 && !reaped_ && !TryReap()) RememberUnreaped(pid_);
    pid_ = -1;
    reaped_ = false;
  }

  std::string Decode(std::string_view bytes) const override {
    std::string out;
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
      unsigned char c = s[i];
      if (c < 0x80) {
        out.push_back(static_cast<char>(c));
        ++i;
        continue;
      }
      // Length and the allowed range of the second byte (no overlong forms,
      // no surrogates, nothing above U+10FFFF).
      size_t len = 0;
      unsigned char lo = 0x80, hi = 0xBF;
      if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
      } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
      } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
      }
      if (len == 0) {
        Replacement(out);
        ++i;
        continue;
      }
      // Take the longest valid start; a broken sequence becomes one U+FFFD.
      size_t k = 1;
      while (k < len && i + k < n) {
        unsigned char b = s[i + k];
        unsigned char min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
        if (b < min || b > max) break;
        ++k;
      }
      if (k == len) {
        out.append(bytes.data() + i, len);
      } else {
        Replacement(out);
      }
      i += k;
    }
    return out;
  }

 private:
  // Reaps the child if it has finished; true once it is reaped.
  bool TryReap() {
    for (;;) {
      int status = 0;
      pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == 0) return false;
      if (r < 0 && errno == EINTR) continue;
      reaped_ = true;
      if (r < 0) {
        // Reaped by someone else: how it ended is unknown.
        exit_.kind = ChildExit::Exited;
        exit_.code = -1;
      } else if (WIFSIGNALED(status)) {
        exit_.kind = ChildExit::Signaled;
        exit_.code = WTERMSIG(status);
      } else {
        exit_.kind = ChildExit::Exited;
        exit_.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      return true;
    }
  }

  pid_t pid_ = -1;
  int readFd_ = -1;
  bool more_ = false;  // the last read filled its buffer
  bool reaped_ = false;
  ChildExit exit_;
};

}  // namespace

std::unique_ptr<Child> NewChild() { return std::make_unique<PosixChild>(); }

}  // namespace vorelda
