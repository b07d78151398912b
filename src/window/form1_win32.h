// The main window: the fixed-size form with the input and output fields,
// the clip row, the status line and the Browse, Abort and Start buttons.
// Control IDs are listed in window/layout_win32.h.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "window/controller.h"
#include "window/drop_win32.h"
#include "window/platform_win32.h"
#include "window/queue.h"

namespace vorelda {

class Form1 : public QueueWindow {
 public:
  Form1();
  ~Form1();
  Form1(const Form1&) = delete;
  Form1& operator=(const Form1&) = delete;

  // Creates the window in the centre of the screen, loads it and shows it.
  // False when the window could not be created.
  bool Create(HINSTANCE instance, int showCommand);

  // The window, or null once it has been destroyed.
  HWND Handle() const { return hwnd_; }

  // Files given on the command line (UTF-8): one fills the window as Browse
  // does, several make a queue for Start.
  void TakeFiles(const std::vector<std::string>& files);

  // QueueWindow
  void ShowInput(const std::string& input) override;
  EncoderJob Job() const override;
  void ShowStatus(const std::string& status, const std::string& tip) override;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);

  bool CreateControls();
  void OnStart();
  void OnAbort();
  void OnBrowse();
  void OnDrop(HDROP drop);
  void OnInputChanged();
  void OnClose();
  void AfterNestedLoop();

  std::string Text(int id) const;
  void SetText(int id, const std::string& text);

  HWND hwnd_ = nullptr;
  HINSTANCE instance_ = nullptr;
  HFONT font_ = nullptr;
  int dpiX_ = 96;
  int dpiY_ = 96;
  Win32Platform platform_;
  Controller controller_;
  Queue queue_;
  std::string input_;       // the input field's text before its latest change
  int nested_ = 0;          // handlers on the stack that run a message loop
  bool browsing_ = false;   // the Open dialog is up
  bool closeAsked_ = false; // closing waits until those handlers return
};

}  // namespace vorelda
