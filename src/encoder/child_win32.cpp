// The encoder as a hidden Windows child process whose standard output and
// standard error share one anonymous pipe.
#include "encoder/child_win32.h"

#include <windows.h>

#include <vector>

#include "system/exitjob_win32.h"
#include "system/text_win32.h"

namespace vorelda {
namespace {

class Win32Child : public Child {
 public:
  explicit Win32Child(DWORD pipeBytes) : pipeBytes_(pipeBytes) {}
  ~Win32Child() override { Close(); }

  LaunchStatus Launch(const EncoderCommand& command, unsigned long* systemError) override {
    Close();

    // A character the code page lacks would reach the encoder as a
    // look-alike or a '?', and could name another file: start nothing.
    std::string ansi;
    if (!ToAnsiExact(command.cmdLine, &ansi)) return LaunchStatus::Unencodable;

    SECURITY_ATTRIBUTES sa;
    ZeroMemory(&sa, sizeof(sa));
    sa.nLength = sizeof(sa);
    sa.lpSecurityDescriptor = nullptr;
    sa.bInheritHandle = TRUE;

    // The encoder writes about 75 bytes of status text a frame, up to 1 MB/s
    // on a fast machine and a small input, and stops while the pipe is full.
    // The run loop's pauses between reads last up to two ticks of the
    // Windows timer (31.25 ms, some 31 KB at that rate): the default 4 KiB
    // would stop the encoder in each of them. kPipeBytes holds 65 ms.
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &sa, pipeBytes_)) {
      if (systemError) *systemError = GetLastError();
      return LaunchStatus::PipeFailed;
    }
    // Only the write end goes to the child; the read end stays ours alone.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA si;
    ZeroMemory(&si, sizeof(si));
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    si.hStdInput = nullptr;
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    si.wShowWindow = SW_HIDE;

    PROCESS_INFORMATION pi;
    ZeroMemory(&pi, sizeof(pi));

    // CreateProcessA may write into the command line: give it a copy.
    std::vector<char> line(ansi.begin(), ansi.end());
    line.push_back('\0');

    // Started suspended, so that it is in the program's job before it runs:
    // an encoder must not outlive a program that was ended from outside.
    BOOL created = CreateProcessA(nullptr, line.data(), &sa, &sa, TRUE,
                                  NORMAL_PRIORITY_CLASS | CREATE_SUSPENDED, nullptr, nullptr, &si,
                                  &pi);
    if (!created) {
      CloseHandle(readEnd);
      CloseHandle(writeEnd);
      return LaunchStatus::NotFound;
    }
    EndWithThisProgram(pi.hProcess);
    ResumeThread(pi.hThread);

    // The child holds its own copy now; once it and whatever it started are
    // gone, reads see the end of the pipe.
    CloseHandle(writeEnd);

    process_ = pi.hProcess;
    thread_ = pi.hThread;
    readEnd_ = readEnd;
    exited_ = false;
    return LaunchStatus::Started;
  }

  WaitStatus Wait(int timeoutMs) override {
    if (!readEnd_) return WaitStatus::Ended;
    // Output counted by an earlier look is still there: only this end reads.
    if (available_ > 0) return WaitStatus::Readable;
    WaitStatus now = Peek();
    if (now != WaitStatus::Idle) return now;

    DWORD ms = timeoutMs > 0 ? static_cast<DWORD>(timeoutMs) : 0;
    if (!exited_) {
      DWORD r = MsgWaitForMultipleObjects(1, &process_, FALSE, ms, QS_ALLINPUT);
      if (r == WAIT_OBJECT_0) exited_ = true;
    } else {
      // The child is gone but something it started still holds the pipe:
      // its handle stays signalled, so wait for window input alone.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, ms, QS_ALLINPUT);
    }
    return Peek();
  }

  long Read(char* buffer, long size) override {
    if (!readEnd_ || size <= 0) return 0;
    DWORD want = static_cast<DWORD>(size);
    // Never ask for more than is waiting, so the read cannot block. Each
    // look at the pipe is a system call (under Wine a round trip to its
    // server): look again only when the last count cannot fill this read.
    if (available_ < want) Peek();
    if (available_ > 0 && available_ < want) want = available_;
    DWORD got = 0;
    if (!ReadFile(readEnd_, buffer, want, &got, nullptr)) return 0;
    available_ = available_ > got ? available_ - got : 0;
    return static_cast<long>(got);
  }

  ChildExit Status(int waitMs) override {
    ChildExit status;
    if (!process_) return status;
    DWORD ms = waitMs > 0 ? static_cast<DWORD>(waitMs) : 0;
    if (WaitForSingleObject(process_, ms) != WAIT_OBJECT_0) return status;
    DWORD code = 0;
    if (!GetExitCodeProcess(process_, &code)) return status;
    status.kind = ChildExit::Exited;
    status.code = static_cast<int>(code);
    return status;
  }

  void Close() override {
    if (process_) CloseHandle(process_);
    process_ = nullptr;
    if (thread_) CloseHandle(thread_);
    thread_ = nullptr;
    if (readEnd_) CloseHandle(readEnd_);
    readEnd_ = nullptr;
    available_ = 0;
  }

  std::string Decode(std::string_view bytes) const override { return FromAnsi(bytes); }

 private:
  WaitStatus Peek() {
    DWORD avail = 0;
    if (!PeekNamedPipe(readEnd_, nullptr, 0, nullptr, &avail, nullptr)) {
      // ERROR_BROKEN_PIPE is the normal end: every writer has gone. Any
      // other failure leaves nothing more to read either.
      available_ = 0;
      return WaitStatus::Ended;
    }
    available_ = avail;
    return avail > 0 ? WaitStatus::Readable : WaitStatus::Idle;
  }

  DWORD pipeBytes_;
  HANDLE process_ = nullptr;
  HANDLE thread_ = nullptr;
  HANDLE readEnd_ = nullptr;
  DWORD available_ = 0;
  bool exited_ = false;
};

static_assert(sizeof(SECURITY_ATTRIBUTES) == 12, "32-bit security attributes record");
static_assert(sizeof(STARTUPINFOA) == 68, "32-bit start-up record");

}  // namespace

std::unique_ptr<Child> NewWin32Child(unsigned long pipeBytes) {
  return std::make_unique<Win32Child>(static_cast<DWORD>(pipeBytes));
}

std::unique_ptr<Child> NewChild() { return NewWin32Child(kPipeBytes); }

}  // namespace vorelda
