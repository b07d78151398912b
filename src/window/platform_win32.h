// The controller's link to the Windows main window and services.
#pragma once

#include <windows.h>

#include <string>

#include "window/controller.h"

namespace vorelda {

class Win32Platform : public ControllerPlatform {
 public:
  Win32Platform() = default;
  void Attach(HWND form) { form_ = form; }  // the main window, once created

  void SetStatus(const std::string& text) override;
  void SetStatusTip(const std::string& text) override;
  void SetBusy(bool busy) override;
  void ProcessEvents() override;
  std::unique_ptr<Child> NewChild() override;
  void KillProc(const std::string& imageName) override;
  EncoderLocation Encoder() override;
  FileFacts OutputFile(const std::string& path) override;
  std::string InputHead(const std::string& path, size_t maxBytes) override;
  FileNames& Names() override;
  HeaderResult AddInfoHeader(const std::string& path, const EncoderTag& encoder) override;
  Mp3Length MeasureMp3(const std::string& path) override;
  HeaderResult CutMp3(const std::string& path, const EncoderTag& encoder,
                      uint64_t keepFrames) override;

  // ProcessEvents may take a WM_QUIT off the queue during a run; this puts
  // it back once the run is over, so the program's own loop still ends.
  void RepostQuit();

 private:
  HWND form_ = nullptr;
  HWND tip_ = nullptr;       // the status line's tooltip, made on first use
  std::wstring tipText_;     // what it shows; the tooltip keeps a pointer to it
  bool quitSeen_ = false;
  int quitCode_ = 0;
  bool focusMoved_ = false;  // SetBusy took the focus off a button it disabled
  DWORD lastPump_ = 0;      // when ProcessEvents last emptied the queue
};

}  // namespace vorelda
