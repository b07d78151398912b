// The Windows program: the main window and its message loop.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "window/form1_win32.h"
#include "system/text_win32.h"

namespace {

// The files on the program's command line, read from its wide form so a
// name in any script arrives whole: what Explorer passes for a drop on the
// program, Open with and Send to.
std::vector<std::string> CommandLineFiles() {
  std::vector<std::string> files;
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!args) return files;
  for (int i = 1; i < count; ++i) {
    if (args[i][0] != L'\0') files.push_back(vorelda::Narrow(args[i]));
  }
  LocalFree(args);
  return files;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  INITCOMMONCONTROLSEX icc;
  icc.dwSize = sizeof(icc);
  icc.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
  InitCommonControlsEx(&icc);

  vorelda::Form1 form;
  if (!form.Create(instance, showCommand)) return 1;
  form.TakeFiles(CommandLineFiles());

  MSG msg;
  msg.wParam = 0;
  BOOL got;
  while ((got = GetMessageW(&msg, nullptr, 0, 0)) != 0) {
    if (got == -1) break;
    HWND hwnd = form.Handle();
    if (hwnd && IsDialogMessageW(hwnd, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}
