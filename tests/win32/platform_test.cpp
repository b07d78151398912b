// The window's event pump during a run: whatever waits in the queue is
// served by the next ProcessEvents, even one that comes right after a pump
// that left the queue empty.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "window/platform_win32.h"

namespace vorelda {
namespace {

const UINT kPing = WM_APP + 1;
const UINT_PTR kTimer = 7;

struct Served {
  int posted = 0;
  int sent = 0;
  int timers = 0;
};
Served g_served;

LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kPing) {
    ++(wparam ? g_served.sent : g_served.posted);
    return 0;
  }
  if (message == WM_TIMER && wparam == kTimer) {
    KillTimer(hwnd, kTimer);
    ++g_served.timers;
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

DWORD WINAPI SendPing(void* hwnd) {
  SendMessageW(static_cast<HWND>(hwnd), kPing, 1, 0);
  return 0;
}

// Waits until the queue shows the kind of message, without taking it.
bool QueueShows(UINT kinds) {
  for (int i = 0; i < 5000; ++i) {
    if (HIWORD(GetQueueStatus(kinds)) != 0) return true;
    Sleep(1);
  }
  return false;
}

class ProcessEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXW wc;
    ZeroMemory(&wc, sizeof(wc));
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VoreldaPumpTest";
    RegisterClassExW(&wc);
    form_ = CreateWindowExW(0, L"VoreldaPumpTest", L"pump", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                            nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(form_, nullptr);
    platform_.Attach(form_);
    g_served = Served();
  }
  void TearDown() override {
    if (form_) DestroyWindow(form_);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  // A pump that empties the queue, so the next call starts from a queue
  // that was empty a moment ago.
  void PumpAfterAPause() {
    Sleep(50);
    platform_.ProcessEvents();
  }

  HWND form_ = nullptr;
  Win32Platform platform_;
};

TEST_F(ProcessEventsTest, WhatArrivesAfterAnEmptyingPumpIsServedByTheNextCall) {
  struct Case {
    const char* name;
    std::function<HANDLE(HWND)> deliver;  // may return a thread to wait for
    std::function<bool()> served;
  };
  const std::vector<Case> cases = {
      {"posted message",
       [](HWND form) {
         PostMessageW(form, kPing, 0, 0);
         return HANDLE(nullptr);
       },
       [] { return g_served.posted == 1; }},
      {"message sent from another thread",
       [](HWND form) {
         HANDLE thread = CreateThread(nullptr, 0, &SendPing, form, 0, nullptr);
         EXPECT_TRUE(QueueShows(QS_SENDMESSAGE));
         return thread;
       },
       [] { return g_served.sent == 1; }},
      {"timer",
       [](HWND form) {
         SetTimer(form, kTimer, USER_TIMER_MINIMUM, nullptr);
         EXPECT_TRUE(QueueShows(QS_TIMER));
         return HANDLE(nullptr);
       },
       [] { return g_served.timers == 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_served = Served();
    PumpAfterAPause();
    HANDLE thread = c.deliver(form_);
    platform_.ProcessEvents();
    EXPECT_TRUE(c.served());
    if (thread) {
      EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);  // its send returned
      CloseHandle(thread);
    }
  }
}

TEST_F(ProcessEventsTest, QuitIsKeptForAfterTheRun) {
  PumpAfterAPause();
  PostQuitMessage(3);
  platform_.ProcessEvents();
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
  platform_.RepostQuit();
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
}

}  // namespace
}  // namespace vorelda
