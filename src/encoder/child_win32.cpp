// The encoder as a hidden Windows child process whose standard output and
// standard error share one pipe.
//
// The pipe is a named pipe with a name of its own. This program's end reads
// overlapped and always has one read waiting on it, so the encoder's writes
// find a reader at once, even while the program is busy in a window message
// (a message box, a drag of the window); Wait sleeps until that read is done,
// the encoder exits or, after its first few milliseconds, the window has
// input. The encoder's end is an ordinary
// synchronous handle, inherited as its standard output and standard error.
#include "encoder/child_win32.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "system/exitjob_win32.h"
#include "system/handle_win32.h"
#include "system/text_win32.h"

namespace vorelda {
namespace {

// Bytes asked for by the read kept waiting on the pipe.
constexpr DWORD kReadBytes = 256;

// How long a wait for output is for the output alone before window input
// wakes it too.
constexpr DWORD kOutputOnlyMs = 10;

// Names tried before the pipe counts as not made: another program may hold
// a name (it is never shared: the first instance is ours or the call fails).
constexpr int kNameTries = 16;

// \\.\pipe\vorelda-<process id>-<count>: no other pipe of this program has
// it, and no other program's.
std::wstring NextPipeName() {
  static LONG count = 0;
  LONG n = InterlockedIncrement(&count);
  return L"\\\\.\\pipe\\vorelda-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(static_cast<long>(n));
}

// Makes the pipe: *readEnd overlapped and this program's alone, *writeEnd
// synchronous and inheritable. False with *error on failure.
bool MakePipe(DWORD pipeBytes, ScopedHandle* readEnd, ScopedHandle* writeEnd, DWORD* error) {
  // Only this machine's programs may connect: the flag exists from Vista
  // on; an older system refuses it, and then the pipe is made without it.
  DWORD mode = PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS;
  std::wstring name;
  *error = ERROR_ACCESS_DENIED;
  for (int tries = 0; tries < kNameTries && !readEnd->Valid();) {
    if (name.empty()) name = NextPipeName();
    // One instance, the first of its name: a pipe someone else made under
    // that name is never joined.
    HANDLE h = CreateNamedPipeW(name.c_str(),
                                PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED |
                                    FILE_FLAG_FIRST_PIPE_INSTANCE,
                                mode, 1, 0, pipeBytes, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      *readEnd = ScopedHandle(h);
      break;
    }
    *error = GetLastError();
    if (*error == ERROR_INVALID_PARAMETER && (mode & PIPE_REJECT_REMOTE_CLIENTS)) {
      mode &= ~static_cast<DWORD>(PIPE_REJECT_REMOTE_CLIENTS);
      continue;
    }
    if (*error != ERROR_ACCESS_DENIED && *error != ERROR_PIPE_BUSY) return false;
    name.clear();
    ++tries;
  }
  if (!readEnd->Valid()) return false;

  SECURITY_ATTRIBUTES sa;
  ZeroMemory(&sa, sizeof(sa));
  sa.nLength = sizeof(sa);
  sa.lpSecurityDescriptor = nullptr;
  sa.bInheritHandle = TRUE;
  HANDLE w = CreateFileW(name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, &sa, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (w == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    readEnd->Close();
    return false;
  }
  *writeEnd = ScopedHandle(w);
  return true;
}

class Win32Child : public Child {
 public:
  explicit Win32Child(DWORD pipeBytes) : pipeBytes_(pipeBytes) {}
  ~Win32Child() override { Close(); }

  LaunchStatus Launch(const EncoderCommand& command, unsigned long* systemError) override {
    Close();

    // The pipe's size matters only while no read waits on it: while the
    // program sits in a window message longer than the read takes to fill.
    // The encoder writes about 75 bytes of status text a frame, up to 1 MB/s
    // on a fast machine and a small input; kPipeBytes holds 65 ms of that.
    ScopedHandle readEnd, writeEnd;
    DWORD error = 0;
    const DWORD bytes = pipeBytes_ > 0 ? pipeBytes_ : 4096;
    ScopedHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event.Valid()) {
      if (systemError) *systemError = GetLastError();
      return LaunchStatus::PipeFailed;
    }
    if (!MakePipe(bytes, &readEnd, &writeEnd, &error)) {
      if (systemError) *systemError = error;
      return LaunchStatus::PipeFailed;
    }
    readEnd_ = readEnd.Release();
    event_ = event.Release();
    // The first read waits before the encoder starts: its first bytes
    // already find a reader.
    StartRead();

    SECURITY_ATTRIBUTES sa;
    ZeroMemory(&sa, sizeof(sa));
    sa.nLength = sizeof(sa);
    sa.lpSecurityDescriptor = nullptr;
    sa.bInheritHandle = TRUE;

    STARTUPINFOW si;
    ZeroMemory(&si, sizeof(si));
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    si.hStdInput = nullptr;
    si.hStdOutput = writeEnd.Get();
    si.hStdError = writeEnd.Get();
    si.wShowWindow = SW_HIDE;

    PROCESS_INFORMATION pi;
    ZeroMemory(&pi, sizeof(pi));

    // The wide command line carries every name whole, whatever the system's
    // code page holds; the encoder reads it with CommandLineToArgvW.
    // CreateProcessW may write into it: give it a copy.
    const std::wstring wide = Widen(command.cmdLine);
    std::vector<wchar_t> line(wide.begin(), wide.end());
    line.push_back(L'\0');

    // Started suspended, so that it is in the program's job before it runs:
    // an encoder must not outlive a program that was ended from outside.
    BOOL created = CreateProcessW(nullptr, line.data(), &sa, &sa, TRUE,
                                  NORMAL_PRIORITY_CLASS | CREATE_SUSPENDED, nullptr, nullptr, &si,
                                  &pi);
    if (!created) {
      Close();
      return LaunchStatus::NotFound;
    }
    EndWithThisProgram(pi.hProcess);
    ResumeThread(pi.hThread);

    // The child holds its own copy now; once it and whatever it started are
    // gone, the read sees the end of the pipe. (writeEnd closes here.)
    process_ = pi.hProcess;
    thread_ = pi.hThread;
    exited_ = false;
    return LaunchStatus::Started;
  }

  WaitStatus Wait(int timeoutMs) override {
    if (!readEnd_) return WaitStatus::Ended;
    if (head_ < ready_.size()) return WaitStatus::Readable;
    Collect(false);
    if (head_ < ready_.size()) return WaitStatus::Readable;
    if (!pending_) return WaitStatus::Ended;

    // Nothing yet: sleep until the read is done, the child exits or the
    // window has input. Once the child has gone its handle stays signalled,
    // while something it started may still hold the pipe: then the read and
    // the window alone wake the wait.
    HANDLE handles[2] = {event_, process_};
    const DWORD count = exited_ || !process_ ? 1 : 2;
    const DWORD ms = timeoutMs > 0 ? static_cast<DWORD>(timeoutMs) : 0;
    // While the encoder streams, its next line is a fraction of a millisecond
    // away, and the run serves the window every few reads anyway. Arming the
    // wait for window input costs more than the wait itself (under Wine,
    // a round trip and a look at the display for every line): the first
    // moments of a wait are for the read and the child alone.
    const DWORD first = ms < kOutputOnlyMs ? ms : kOutputOnlyMs;
    DWORD r = WaitForMultipleObjects(count, handles, FALSE, first);
    if (r == WAIT_TIMEOUT && ms > first)
      r = MsgWaitForMultipleObjects(count, handles, FALSE, ms - first, QS_ALLINPUT);
    if (count == 2 && r == WAIT_OBJECT_0 + 1) exited_ = true;

    Collect(false);
    if (head_ < ready_.size()) return WaitStatus::Readable;
    return pending_ ? WaitStatus::Idle : WaitStatus::Ended;
  }

  long Read(char* buffer, long size) override {
    if (!readEnd_ || size <= 0) return 0;
    if (head_ == ready_.size()) Collect(false);
    // Nothing done yet: wait for the read, as a plain read would.
    while (head_ == ready_.size() && pending_) Collect(true);
    long given = 0;
    for (;;) {
      size_t n = std::min(static_cast<size_t>(size - given), ready_.size() - head_);
      std::memcpy(buffer + given, ready_.data() + head_, n);
      head_ += n;
      given += static_cast<long>(n);
      if (given == size) break;
      // All handed out: a read that finished meanwhile tops this one up.
      ready_.clear();
      head_ = 0;
      Collect(false);
      if (ready_.empty()) break;
    }
    if (head_ == ready_.size()) {
      ready_.clear();
      head_ = 0;
    }
    return given;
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
    // The waiting read writes into incoming_ until it is done: cancel it and
    // wait for it before anything is closed or freed.
    if (pending_) {
      CancelIoEx(readEnd_, &overlapped_);
      DWORD got = 0;
      GetOverlappedResult(readEnd_, &overlapped_, &got, TRUE);
      pending_ = false;
    }
    if (process_) CloseHandle(process_);
    process_ = nullptr;
    if (thread_) CloseHandle(thread_);
    thread_ = nullptr;
    if (readEnd_) CloseHandle(readEnd_);
    readEnd_ = nullptr;
    if (event_) CloseHandle(event_);
    event_ = nullptr;
    ready_.clear();
    head_ = 0;
    exited_ = false;
  }

  std::string Decode(std::string_view bytes) const override { return FromUtf8OrAnsi(bytes); }

 private:
  // Puts a read on the pipe. It may finish at once; either way it counts as
  // pending until Collect takes its result. A read that cannot be made
  // (ERROR_BROKEN_PIPE: every writer has gone) leaves none: the end.
  void StartRead() {
    ZeroMemory(&overlapped_, sizeof(overlapped_));
    overlapped_.hEvent = event_;
    if (ReadFile(readEnd_, incoming_, kReadBytes, nullptr, &overlapped_) ||
        GetLastError() == ERROR_IO_PENDING) {
      pending_ = true;
    }
  }

  // Takes the pending read's bytes if it is done (or, with wait, once it is)
  // and puts the next read on the pipe at once.
  void Collect(bool wait) {
    if (!pending_) return;
    DWORD got = 0;
    if (!GetOverlappedResult(readEnd_, &overlapped_, &got, wait ? TRUE : FALSE)) {
      if (GetLastError() == ERROR_IO_INCOMPLETE) return;
      // ERROR_BROKEN_PIPE is the normal end; any other failure leaves
      // nothing more to read either.
      pending_ = false;
      return;
    }
    pending_ = false;
    ready_.append(incoming_, got);
    StartRead();
  }

  DWORD pipeBytes_;
  HANDLE process_ = nullptr;
  HANDLE thread_ = nullptr;
  HANDLE readEnd_ = nullptr;
  HANDLE event_ = nullptr;    // manual reset, signalled when the read is done
  OVERLAPPED overlapped_{};
  bool pending_ = false;      // a read is on the pipe (done or not, not yet collected)
  char incoming_[kReadBytes];  // where the pending read puts its bytes
  std::string ready_;         // bytes read and not yet handed out, from head_
  size_t head_ = 0;
  bool exited_ = false;
};

static_assert(sizeof(SECURITY_ATTRIBUTES) == 12, "32-bit security attributes record");
static_assert(sizeof(STARTUPINFOW) == 68, "32-bit start-up record");

}  // namespace

std::unique_ptr<Child> NewWin32Child(unsigned long pipeBytes) {
  return std::make_unique<Win32Child>(static_cast<DWORD>(pipeBytes));
}

std::unique_ptr<Child> NewChild() { return NewWin32Child(kPipeBytes); }

}  // namespace vorelda
