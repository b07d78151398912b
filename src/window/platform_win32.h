// The controller's link to the Windows main window and services.
#pragma once

#include <windows.h>

#include <string>

#include "window/controller.h"
#include "window/queue.h"

namespace vorelda {

// The run Start asks for on Windows: DefaultStartOptions() without the
// pause after a short read, and with a long wait for output. The child keeps
// a read waiting on the pipe, and its wait ends the moment that read is
// done, the encoder exits or the window has input: a pause would only leave
// the encoder writing to a pipe nobody reads, and the wait's own limit
// matters only while the encoder is silent, for the time limit and the hang
// rules, which need no finer step.
RunOptions Win32StartOptions();

class Win32Platform : public ControllerPlatform {
 public:
  Win32Platform() = default;
  // The main window, once created, and the queue whose place in its run
  // the status line shows.
  void Attach(HWND form, Queue* queue = nullptr) {
    form_ = form;
    queue_ = queue;
  }

  void SetStatus(const std::string& text) override;
  void SetStatusTip(const std::string& text) override;
  void SetBusy(bool busy) override;
  void ProcessEvents() override;
  std::unique_ptr<Child> NewChild() override;
  void KillProc(const std::string& imageName) override;
  EncoderLocation Encoder() override;
  FileFacts OutputFile(const std::string& path) override;
  HeaderResult AddInfoHeader(const std::string& path, const EncoderTag& encoder,
                             uint64_t keepFrames) override;
  Mp3Length MeasureMp3(const std::string& path) override;

  // ProcessEvents may take a WM_QUIT off the queue during a run; this puts
  // it back once the run is over, so the program's own loop still ends.
  void RepostQuit();

 private:
  HWND form_ = nullptr;
  Queue* queue_ = nullptr;
  HWND tip_ = nullptr;       // the status line's tooltip, made on first use
  std::wstring tipText_;     // what it shows; the tooltip keeps a pointer to it
  std::wstring statusText_;  // what the status line shows, once set here
  bool statusSet_ = false;
  bool quitSeen_ = false;
  int quitCode_ = 0;
  bool focusMoved_ = false;  // SetBusy took the focus off a button it disabled
  DWORD lastPump_ = 0;      // when ProcessEvents last emptied the queue
};

}  // namespace vorelda
