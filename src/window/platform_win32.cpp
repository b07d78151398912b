#include "window/platform_win32.h"

#include <commctrl.h>

#include "window/layout_win32.h"
#include "system/killproc.h"
#include "system/text_win32.h"

namespace vorelda {
namespace {

// Longest time between two full pumps while a run reads output.
constexpr DWORD kPumpEveryMs = 30;

}  // namespace

RunOptions Win32StartOptions() {
  RunOptions o = DefaultStartOptions();
  o.gatherMs = 0;
  o.pollMs = 250;
  return o;
}

// Each text set on a control costs the system a round trip or several
// (under Wine, many): a text is set only when it differs from the one shown.
void Win32Platform::SetStatus(const std::string& text) {
  HWND label = GetDlgItem(form_, kIdLabel1);
  if (!label) return;
  std::wstring shown = Widen(queue_ ? queue_->Show(text) : text);
  if (statusSet_ && shown == statusText_) return;
  if (!SetWindowTextW(label, shown.c_str())) return;
  statusText_ = std::move(shown);
  statusSet_ = true;
}

void Win32Platform::SetStatusTip(const std::string& text) {
  HWND label = GetDlgItem(form_, kIdLabel1);
  if (!label) return;
  std::wstring shown = Widen(queue_ ? queue_->ShowTip(text) : text);
  if (shown == tipText_) return;  // also no tooltip yet and nothing to show
  tipText_ = std::move(shown);

  // A static control lets the mouse through to the window below it, so the
  // tool is the label's rectangle on the form, not the label itself.
  TOOLINFOW tool;
  ZeroMemory(&tool, sizeof(tool));
  tool.cbSize = sizeof(tool);
  tool.uFlags = TTF_SUBCLASS;
  tool.hwnd = form_;
  tool.uId = kIdLabel1;
  tool.lpszText = const_cast<wchar_t*>(tipText_.c_str());

  if (!tip_) {
    if (tipText_.empty()) return;  // nothing to show yet
    tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                           WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, form_, nullptr,
                           reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(form_, GWLP_HINSTANCE)),
                           nullptr);
    if (!tip_) {
      tipText_.clear();  // not shown: the next call tries again
      return;
    }
    RECT area;
    GetWindowRect(label, &area);
    MapWindowPoints(nullptr, form_, reinterpret_cast<POINT*>(&area), 2);
    tool.rect = area;
    SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // A width makes the tooltip break lines at '\n'.
    SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, 640);
    SendMessageW(tip_, TTM_SETDELAYTIME, TTDT_AUTOPOP, 30000);
  } else {
    SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  SendMessageW(tip_, TTM_ACTIVATE, tipText_.empty() ? FALSE : TRUE, 0);
}

void Win32Platform::SetBusy(bool busy) {
  HWND start = GetDlgItem(form_, kIdCommand1);
  HWND browse = GetDlgItem(form_, kIdCommand2);
  HWND abort = GetDlgItem(form_, kIdCommand4);
  HWND focus = GetFocus();
  if (busy) {
    // A disabled control cannot keep the focus: hand it to Abort, the one
    // button that means something during a run, and give it back after.
    focusMoved_ = (focus == start || focus == browse) && abort;
    if (focusMoved_) SetFocus(abort);
  }
  if (start) EnableWindow(start, busy ? FALSE : TRUE);
  if (browse) EnableWindow(browse, busy ? FALSE : TRUE);
  if (!busy && focusMoved_) {
    focusMoved_ = false;
    if (focus == abort && start) SetFocus(start);
  }
}

void Win32Platform::ProcessEvents() {
  // A run calls this while the encoder's output streams, every few reads,
  // and most times nothing is waiting: a look at the queue costs one system call
  // where an empty pump costs several. Under Wine, input from the display
  // enters the queue only while it is pumped or waited on, so pump now and
  // then even when the queue looks empty.
  const DWORD now = GetTickCount();
  if (HIWORD(GetQueueStatus(QS_ALLINPUT)) == 0 && now - lastPump_ < kPumpEveryMs) return;
  lastPump_ = now;

  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      quitSeen_ = true;
      quitCode_ = static_cast<int>(msg.wParam);
      continue;
    }
    if (form_ && IsWindow(form_) && IsDialogMessageW(form_, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void Win32Platform::RepostQuit() {
  if (!quitSeen_) return;
  quitSeen_ = false;
  PostQuitMessage(quitCode_);
}

std::unique_ptr<Child> Win32Platform::NewChild() { return vorelda::NewChild(); }

void Win32Platform::KillProc(const std::string& imageName) { vorelda::KillProc(imageName); }

EncoderLocation Win32Platform::Encoder() { return LocateEncoder(); }

FileFacts Win32Platform::OutputFile(const std::string& path) { return ProbeFile(path); }

HeaderResult Win32Platform::AddInfoHeader(const std::string& path, const EncoderTag& encoder,
                                          uint64_t keepFrames) {
  return vorelda::AddInfoHeader(*NewMp3Files(), path, encoder, keepFrames);
}

Mp3Length Win32Platform::MeasureMp3(const std::string& path) {
  return vorelda::MeasureMp3(*NewMp3Files(), path);
}

}  // namespace vorelda
