// The window's event pump during a run: whatever waits in the queue is
// served by the next ProcessEvents, even one that comes right after a pump
// that left the queue empty. The status line and its tooltip: a text is set
// on the control only when it differs from the one shown.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "window/layout_win32.h"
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

// Counts the texts set on the status line and the updates its tooltip gets,
// behind the controls' own window procedures.
struct Sets {
  int status = 0;
  int tip = 0;
  WNDPROC labelProc = nullptr;
  WNDPROC tipProc = nullptr;
};
Sets g_sets;

LRESULT CALLBACK CountingLabel(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_SETTEXT) ++g_sets.status;
  return CallWindowProcW(g_sets.labelProc, hwnd, message, wparam, lparam);
}

LRESULT CALLBACK CountingTip(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == TTM_UPDATETIPTEXTW || message == TTM_ACTIVATE) ++g_sets.tip;
  return CallWindowProcW(g_sets.tipProc, hwnd, message, wparam, lparam);
}

BOOL CALLBACK FindTip(HWND hwnd, LPARAM found) {
  wchar_t cls[32];
  if (GetClassNameW(hwnd, cls, 32) && lstrcmpiW(cls, TOOLTIPS_CLASSW) == 0) {
    *reinterpret_cast<HWND*>(found) = hwnd;
    return FALSE;
  }
  return TRUE;
}

TEST_F(ProcessEventsTest, StatusAndTipSetOnlyWhenTheirTextChanges) {
  INITCOMMONCONTROLSEX icc;
  ZeroMemory(&icc, sizeof(icc));
  icc.dwSize = sizeof(icc);
  icc.dwICC = ICC_WIN95_CLASSES;
  ASSERT_TRUE(InitCommonControlsEx(&icc));
  HWND label = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, form_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdLabel1)),
                               GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(label, nullptr);
  g_sets = Sets();
  g_sets.labelProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(label, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingLabel)));

  for (const char* text : {"正在转换, 已转换 4%.", "正在转换, 已转换 4%.", "正在转换, 已转换 4%.",
                           "正在转换, 已转换 5%.", "正在转换, 已转换 4%."})
    platform_.SetStatus(text);
  EXPECT_EQ(g_sets.status, 3);
  wchar_t shown[64] = {};
  GetWindowTextW(label, shown, 64);
  EXPECT_STREQ(shown, L"正在转换, 已转换 4%.");
  // An empty text is a text too, once something else is shown.
  platform_.SetStatus("");
  platform_.SetStatus("");
  EXPECT_EQ(g_sets.status, 4);

  // No tooltip is made for nothing; the first words make it.
  platform_.SetStatusTip("");
  platform_.SetStatusTip("Exiting...");
  HWND tip = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindTip, reinterpret_cast<LPARAM>(&tip));
  ASSERT_NE(tip, nullptr);
  g_sets.tipProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(tip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingTip)));
  platform_.SetStatusTip("Exiting...");
  EXPECT_EQ(g_sets.tip, 0) << "the same words again";
  platform_.SetStatusTip("Cannot open file/device.");
  EXPECT_GT(g_sets.tip, 0) << "new words";
  const int before = g_sets.tip;
  platform_.SetStatusTip("");
  platform_.SetStatusTip("");
  EXPECT_GT(g_sets.tip, before) << "cleared once";
  const int cleared = g_sets.tip;
  platform_.SetStatusTip("");
  EXPECT_EQ(g_sets.tip, cleared);

  SetWindowLongPtrW(tip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_sets.tipProc));
  SetWindowLongPtrW(label, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_sets.labelProc));
}

}  // namespace
}  // namespace vorelda
