// How the run waits for the encoder on Windows: the window's messages are
// served while a read waits on the pipe, that read is done while the program
// sits in a modal loop, and an encoder that writes nothing costs the program
// no CPU time.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "encoder/child.h"
#include "encoder/cmdline.h"
#include "encoder/runcmd.h"
#include "encoder_test_procs.h"
#include "window/platform_win32.h"

namespace vorelda {
namespace {

using namespace vorelda::testing;

const UINT kOpenBox = WM_APP + 1;
const UINT_PTR kLookTimer = 1;
const wchar_t kBoxTitle[] = L"Vorelda wait test";

// The window's side of the run, served by the program's own pump.
class PumpHost : public RunHost {
 public:
  void ProcessEvents() override {
    platform_.ProcessEvents();
    if (boxWindow_) {
      PostMessageW(boxWindow_, kOpenBox, 0, 0);
      boxWindow_ = nullptr;
    }
  }
  void SetStatus(const std::string&) override {}
  bool AbortRequested() override { return false; }

  // Asks `hwnd` to open its box in the pump after the one running now.
  void OpenBoxInTheNextPump(HWND hwnd) { boxWindow_ = hwnd; }

 private:
  Win32Platform platform_;
  HWND boxWindow_ = nullptr;
};

double CpuSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1;
  auto seconds = [](const FILETIME& t) {
    ULARGE_INTEGER v;
    v.LowPart = t.dwLowDateTime;
    v.HighPart = t.dwHighDateTime;
    return static_cast<double>(v.QuadPart) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

BOOL CALLBACK PressOk(HWND hwnd, LPARAM) {
  wchar_t cls[16];
  if (GetClassNameW(hwnd, cls, 16) && lstrcmpW(cls, L"#32770") == 0)
    PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return TRUE;
}

// A window that opens a message box when asked, and while the box's own
// message loop runs, looks at the child every 50 ms: the box closes once a
// read has been done in it, or after 20 s. A slow start of the child under
// load can bring its first line into the box before the run has taken it;
// the box then closes and opens again in the pump after that line's read.
class BoxWindow {
 public:
  BoxWindow(Child& child, PumpHost& host) : child_(child), host_(host) {
    WNDCLASSW wc;
    ZeroMemory(&wc, sizeof(wc));
    wc.lpfnWndProc = &BoxWindow::Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VoreldaWaitTest";
    RegisterClassW(&wc);
    hwnd_ = CreateWindowExW(0, L"VoreldaWaitTest", L"", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                            nullptr, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~BoxWindow() {
    if (hwnd_) DestroyWindow(hwnd_);
  }
  HWND Handle() const { return hwnd_; }

  bool opened = false;      // the box was shown
  bool idleAtFirst = false;  // its first look found the read still waiting, the child running
  bool doneInBox = false;   // a look found the read done while the box was up
  bool closed = false;      // MessageBoxW returned

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<BoxWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && message == kOpenBox) {
      self->opened = true;
      self->started_ = GetTickCount();
      SetTimer(hwnd, kLookTimer, 50, nullptr);
      MessageBoxW(hwnd, L"running", kBoxTitle, MB_OK);
      KillTimer(hwnd, kLookTimer);
      if (self->early_) {
        ++self->retries_;
        self->early_ = false;
        self->looks_ = 0;
        self->host_.OpenBoxInTheNextPump(hwnd);
        return 0;
      }
      self->closed = true;
      return 0;
    }
    if (self && message == WM_TIMER && wparam == kLookTimer) {
      self->Look();
      return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }

  void Look() {
    if (early_) return;  // the box is closing, to open again
    const WaitStatus now = child_.Wait(0);
    if (looks_++ == 0) {
      idleAtFirst = now == WaitStatus::Idle && child_.Status(0).kind == ChildExit::Running;
      if (now == WaitStatus::Readable && retries_ < 3) {
        early_ = true;  // the child's first line, not yet taken by the run
        EnumThreadWindows(GetCurrentThreadId(), PressOk, 0);
        return;
      }
    } else if (now == WaitStatus::Readable) {
      doneInBox = true;
    }
    if (doneInBox || GetTickCount() - started_ > 20000)
      EnumThreadWindows(GetCurrentThreadId(), PressOk, 0);
  }

  Child& child_;
  PumpHost& host_;
  HWND hwnd_ = nullptr;
  DWORD started_ = 0;
  int looks_ = 0;
  bool early_ = false;
  int retries_ = 0;
};

class WaitTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_.CopyFake("mencoder.exe"); }
  void TearDown() override {
    EndDescendants();
    SetEnv("VORELDA_FAKE_SCENARIO", "");
  }
  EncoderCommand Command(const std::string& scenario) {
    SetEnv("VORELDA_FAKE_SCENARIO", scenario);
    EncoderJob job;
    job.input = dir_.File("in.flv");
    job.output = dir_.File("in.flv.mp3");
    EncoderCommand command;
    command.cmdLine = MakeCmdLine(dir_.Path(), job);
    return command;
  }

  ScratchDir dir_;
  PumpHost host_;
};

// The encoder writes a line, is silent for 2 s, then writes its last line
// and exits. A message served after the first line opens a message box;
// the encoder's last line arrives while the box's own loop runs, and the
// run, back from the box, collects it.
TEST_F(WaitTest, ReadIsDoneWhileAMessageBoxIsOpen) {
  std::unique_ptr<Child> child = NewChild();
  BoxWindow window(*child, host_);
  ASSERT_NE(window.Handle(), nullptr);
  PostMessageW(window.Handle(), kOpenBox, 0, 0);

  RunOutcome out = RunCmd(Command("silent:2"), Win32StartOptions(), *child, host_);

  EXPECT_TRUE(window.opened);
  EXPECT_TRUE(window.closed);
  EXPECT_TRUE(window.idleAtFirst);
  EXPECT_TRUE(window.doneInBox);
  EXPECT_EQ(out.end, RunEnd::OutputEnded);
  EXPECT_EQ(out.exit.kind, ChildExit::Exited);
  EXPECT_NE(out.tail.find("MEncoder (fake): waiting"), std::string::npos) << out.tail;
  EXPECT_NE(out.tail.find("Exiting..."), std::string::npos) << out.tail;
}

// Four silent seconds, as a slow input's encoder may have: the program
// sleeps through them (the clock's step under Wine is 10 ms). A loop that
// looked for output every few milliseconds would spend many times this.
TEST_F(WaitTest, SilentEncoderCostsTheProgramNoCpuTime) {
  std::unique_ptr<Child> child = NewChild();
  const double before = CpuSeconds();
  const DWORD began = GetTickCount();
  RunOutcome out = RunCmd(Command("silent:4"), Win32StartOptions(), *child, host_);
  const double wall = (GetTickCount() - began) / 1000.0;
  const double cpu = CpuSeconds() - before;

  EXPECT_EQ(out.end, RunEnd::OutputEnded);
  ASSERT_GE(wall, 3.5);
  EXPECT_LT(cpu, 0.01 * wall) << cpu << " s of CPU in " << wall << " s";
}

}  // namespace
}  // namespace vorelda
