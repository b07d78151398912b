/*
 * Builds the Win32 main window: it registers a window class, sizes and centres the frame from a
 * twip layout at the screen's DPI, creates the controls from a spec table and sends button, edit,
 * drop and close messages to handlers. The static WindowProc finds the Form1 through the pointer
 * given to CreateWindowExW and kept in GWLP_USERDATA. Start and Browse run nested message loops,
 * so they count themselves in nested_. A close that arrives during one sets closeAsked_ and aborts
 * the run or cancels the dialog, and AfterNestedLoop destroys the window once the handler returns.
 */
#include "window/form1_win32.h"

#include <commctrl.h>

#include <optional>
#include <utility>
#include <vector>

#include "window/font_win32.h"
#include "window/layout_win32.h"
#include "window/output.h"
#include "window/resource_win32.h"
#include "system/chosen.h"
#include "system/cmddlg.h"
#include "system/text_win32.h"

namespace vorelda {
namespace {

const wchar_t kClassName[] = L"VoreldaForm1";
const wchar_t kCaption[] = L"Vorelda";
const DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
const DWORD kFormExStyle = 0;

// Registers at most once per instance: when GetClassInfoExW succeeds, an earlier Create already
// registered the class and it is reused.
bool RegisterFormClass(HINSTANCE instance, WNDPROC proc) {
  WNDCLASSEXW wc;
  ZeroMemory(&wc, sizeof(wc));
  if (GetClassInfoExW(instance, kClassName, &wc)) return true;
  wc.cbSize = sizeof(wc);
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = proc;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 0;
  wc.hInstance = instance;
  wc.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_VORELDA), IMAGE_ICON,
                                           GetSystemMetrics(SM_CXICON),
                                           GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
  wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_VORELDA), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A system colour brush is given as its index plus one, so that index 0 is not taken for a null
  // brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = kClassName;
  return RegisterClassExW(&wc) != 0;
}

// When the screen DC cannot be had, x and y are left as they were, so the members keep their 96
// defaults.
void ScreenDpi(int* x, int* y) {
  HDC screen = GetDC(nullptr);
  if (!screen) return;
  *x = GetDeviceCaps(screen, LOGPIXELSX);
  *y = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
}

// exStyle is cleared first, so only the Text kind gets the sunken client edge; a kind not listed
// leaves cls and style as the caller preset them.
void ControlClass(ControlKind kind, const wchar_t** cls, DWORD* style, DWORD* exStyle) {
  *exStyle = 0;
  switch (kind) {
    case ControlKind::Label:
      *cls = L"STATIC";
      *style = SS_LEFTNOWORDWRAP | SS_NOPREFIX;
      break;
    case ControlKind::Text:
      *cls = L"EDIT";
      *style = WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
      *exStyle = WS_EX_CLIENTEDGE;
      break;
    case ControlKind::Button:
      *cls = L"BUTTON";
      *style = WS_TABSTOP | BS_PUSHBUTTON;
      break;
    case ControlKind::CheckBox:
      *cls = L"BUTTON";
      *style = WS_TABSTOP | BS_AUTOCHECKBOX;
      break;
  }
}

// Sends IDCANCEL to the dialogs this thread shows, so a modal dialog that
// blocks the window from closing goes away.
BOOL CALLBACK CancelDialog(HWND hwnd, LPARAM) {
  // "#32770" is the predefined dialog class, so only dialog windows get the cancel. Returning TRUE
  // keeps the enumeration going over every window of the thread.
  wchar_t cls[16];
  if (GetClassNameW(hwnd, cls, 16) && lstrcmpW(cls, L"#32770") == 0)
    PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  return TRUE;
}

}  // namespace

// platform_ is declared before controller_, so the controller is handed an already constructed
// platform.
Form1::Form1() : controller_(platform_) { controller_.options = Win32StartOptions(); }

Form1::~Form1() {
  if (hwnd_) DestroyWindow(hwnd_);
  // The font goes after the window, because DestroyWindow also destroys the child controls that
  // use it.
  if (font_) DeleteUiFont(font_);
}

bool Form1::Create(HINSTANCE instance, int showCommand) {
  instance_ = instance;
  if (!RegisterFormClass(instance, WindowProc)) return false;
  ScreenDpi(&dpiX_, &dpiY_);
  font_ = CreateUiFont(dpiY_);

  RECT frame;
  frame.left = 0;
  frame.top = 0;
  // A twip is 1/1440 inch, so at 96 DPI 1440 twips make 96 pixels. AdjustWindowRectEx then grows
  // the client rectangle by the caption and borders of the same style that CreateWindowExW gets.
  frame.right = TwipsToPixels(kClientWidthTwips, dpiX_);
  frame.bottom = TwipsToPixels(kClientHeightTwips, dpiY_);
  AdjustWindowRectEx(&frame, kFormStyle, FALSE, kFormExStyle);
  int width = frame.right - frame.left;
  int height = frame.bottom - frame.top;
  // Centred on the screen: a 420-pixel-wide frame on a 1920-pixel screen gets x = 750.
  int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;

  // Passing this makes WindowProc set hwnd_ at WM_NCCREATE, before CreateWindowExW returns;
  // CreateControls needs hwnd_ as the parent.
  HWND hwnd = CreateWindowExW(kFormExStyle, kClassName, kCaption, kFormStyle, x, y, width,
                              height, nullptr, nullptr, instance, this);
  if (!hwnd) return false;
  if (!CreateControls()) {
    // Destroying here also posts the quit message through WM_DESTROY and nulls hwnd_ at
    // WM_NCDESTROY.
    DestroyWindow(hwnd);
    return false;
  }
  // The platform gets the window and queue before the controller loads and before the window is
  // shown or takes drops.
  platform_.Attach(hwnd, &queue_);
  controller_.Load();
  DragAcceptFiles(hwnd, TRUE);

  ShowWindow(hwnd, showCommand);
  UpdateWindow(hwnd);
  // kIdCommand2 is Browse, so the window opens with Browse focused.
  SetFocus(GetDlgItem(hwnd, kIdCommand2));
  return true;
}

bool Form1::CreateControls() {
  int count = 0;
  const ControlSpec* controls = FormControls(&count);
  for (int i = 0; i < count; ++i) {
    const ControlSpec& c = controls[i];
    const wchar_t* cls = L"STATIC";
    DWORD style = 0;
    DWORD exStyle = 0;
    ControlClass(c.kind, &cls, &style, &exStyle);
    style |= WS_CHILD | WS_VISIBLE;
    if (c.disabled) style |= WS_DISABLED;
    HWND control = CreateWindowExW(
        exStyle, cls, c.text, style, TwipsToPixels(c.left, dpiX_), TwipsToPixels(c.top, dpiY_),
        TwipsToPixels(c.width, dpiX_), TwipsToPixels(c.height, dpiY_), hwnd_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance_, nullptr);
    if (!control) return false;
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  }
  return true;
}

// A missing control and an empty field both give an empty string.
std::string Form1::Text(int id) const {
  HWND control = GetDlgItem(hwnd_, id);
  if (!control) return std::string();
  int length = GetWindowTextLengthW(control);
  if (length <= 0) return std::string();
  std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
  // The length can overestimate the text, so the view uses the count actually copied.
  int got = GetWindowTextW(control, buffer.data(), length + 1);
  return Narrow(std::wstring_view(buffer.data(), got > 0 ? static_cast<size_t>(got) : 0));
}

void Form1::SetText(int id, const std::string& text) {
  HWND control = GetDlgItem(hwnd_, id);
  if (control) SetWindowTextW(control, Widen(text).c_str());
}

EncoderJob Form1::Job() const {
  EncoderJob job;
  job.input = Text(kIdText1);
  job.output = Text(kIdText2);
  // BM_GETCHECK gives 0 for clear, 1 for ticked and 2 for a grey three-state box.
  job.clipMode = static_cast<int>(SendDlgItemMessageW(hwnd_, kIdCheck1, BM_GETCHECK, 0, 0));
  job.startText = Text(kIdText3);
  job.lengthText = Text(kIdText4);
  return job;
}

void Form1::ShowInput(const std::string& input) {
  SetText(kIdText1, input);
  // Setting the input fires EN_CHANGE, so OnInputChanged runs first; this line then overrides its
  // output with the default for the text the field now holds.
  SetText(kIdText2, DefaultOutput(Text(kIdText1)));
}

void Form1::ShowStatus(const std::string& status, const std::string& tip) {
  platform_.SetStatus(status);
  platform_.SetStatusTip(tip);
}

void Form1::TakeFiles(const std::vector<std::string>& files) {
  // Ignored while a run is going, and for an empty list.
  if (controller_.Running() || files.empty()) return;
  std::vector<std::string> inputs;
  for (const std::string& file : files) {
    // The encoder and the output beside the input need the whole path.
    std::wstring name = Widen(file);
    // With no buffer, GetFullPathNameW returns the size needed including the terminator; the
    // second call returns the length without it, so got <= size means the path fit. On any failure
    // the file is kept as given.
    DWORD size = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    std::vector<wchar_t> full(size + 1, L'\0');
    DWORD got = size ? GetFullPathNameW(name.c_str(), size + 1, full.data(), nullptr) : 0;
    inputs.push_back(got > 0 && got <= size ? Narrow(std::wstring_view(full.data(), got)) : file);
  }
  TakeInputs(queue_, *this, std::move(inputs));
}

void Form1::OnStart() {
  // A click can arrive while a run serves window events; one run at a time.
  if (controller_.Running()) return;
  // StartQueue keeps serving window messages while it runs, so a close can arrive meanwhile; the
  // count makes OnClose defer it.
  ++nested_;
  StartQueue(queue_, controller_, *this);
  --nested_;
  platform_.RepostQuit();
  // Carries out a close that was asked for during the run.
  AfterNestedLoop();
}

void Form1::OnAbort() { controller_.Abort(); }

void Form1::OnBrowse() {
  // browsing_ also makes drops be refused while the dialog is up.
  if (controller_.Running() || browsing_) return;
  browsing_ = true;
  ++nested_;
  std::string chosen = CmdDlg(-1, std::nullopt, std::nullopt, 1,
                              kDlgAllowMultiSelect | kDlgExplorer, std::nullopt, std::nullopt, 0);
  --nested_;
  browsing_ = false;

  // A cancel chooses nothing, which leaves the input empty.
  if (!closeAsked_) TakeInputs(queue_, *this, ChosenFiles(chosen));
  AfterNestedLoop();
}

// Files dropped from the file manager are taken as Browse takes chosen
// ones, and refused when Browse would be.
void Form1::OnDrop(HDROP drop) {
  std::vector<std::string> inputs = DroppedInputs(drop);
  // The drop handle is released before any early return, so a refused drop does not leak it.
  DragFinish(drop);
  if (controller_.Running() || browsing_ || inputs.empty()) return;
  TakeInputs(queue_, *this, std::move(inputs));
}

// An input put in by any means brings its output along, unless the output
// is one the user chose.
void Form1::OnInputChanged() {
  const std::string after = Text(kIdText1);
  const std::string output = Text(kIdText2);
  // input_ gives FollowingOutput the text before the change. Setting the output field does not
  // notify the input field, so this cannot recurse.
  const std::string following = FollowingOutput(input_, after, output);
  input_ = after;
  if (following != output) SetText(kIdText2, following);
}

void Form1::OnClose() {
  if (nested_ == 0) {
    DestroyWindow(hwnd_);
    return;
  }
  // A run or the Open dialog is still on the stack and uses the window:
  // end them and close once they have returned.
  closeAsked_ = true;
  // The abort makes the run's loop return, and AfterNestedLoop in OnStart then destroys the
  // window.
  if (controller_.Running()) controller_.Abort();
  if (browsing_) EnumThreadWindows(GetCurrentThreadId(), CancelDialog, 0);
}

void Form1::AfterNestedLoop() {
  // hwnd_ is null when the window is already gone; closeAsked_ is reset so the destroy happens
  // only once.
  if (nested_ == 0 && closeAsked_ && hwnd_) {
    closeAsked_ = false;
    DestroyWindow(hwnd_);
  }
}

LRESULT CALLBACK Form1::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Form1* form = nullptr;
  // Messages that come before WM_NCCREATE find no form and go to DefWindowProcW.
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    form = static_cast<Form1*>(create->lpCreateParams);
    form->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  } else {
    form = reinterpret_cast<Form1*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  if (!form) return DefWindowProcW(hwnd, msg, wParam, lParam);
  // The pointer and hwnd_ are cleared as the last message arrives, so Handle() reports null and
  // the destructor does not destroy the window again.
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    form->hwnd_ = nullptr;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  return form->OnMessage(msg, wParam, lParam);
}

LRESULT Form1::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
      // EN_CHANGE also fires when code sets the text, so inputs from Browse, drops and the command
      // line reach OnInputChanged as typed ones do.
      if (HIWORD(wParam) == EN_CHANGE && LOWORD(wParam) == kIdText1) {
        OnInputChanged();
        return 0;
      }
      if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
          case kIdCommand1:
            OnStart();
            return 0;
          case kIdCommand4:
            OnAbort();
            return 0;
          case kIdCommand2:
            OnBrowse();
            return 0;
          default:
            break;
        }
      }
      break;
    case WM_DROPFILES:
      OnDrop(reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_DESTROY:
      // Ends the thread's message loop once the window is gone.
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  // Messages not handled above, other WM_COMMANDs among them, get the default handling.
  return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

}  // namespace vorelda
