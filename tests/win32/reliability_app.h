// vorelda.exe driven from outside for the reliability tests: a scratch
// folder with the program and a stand-in encoder beside it, the window's
// controls reached by their ids, runs started and watched through window
// messages, and the processes around it looked at through toolhelp.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vorelda::reliability {

// Set once by main from the command line.
struct Programs {
  std::wstring vorelda;      // vorelda.exe
  std::wstring fake;         // fake_mencoder.exe
  std::wstring misbehaving;  // reliability_encoder.exe
  std::wstring real;         // the encoder the zip ships, where a test uses it
};
extern Programs g_programs;

inline const wchar_t kReady[] = L"设置输入视频和输出路径后点击开始";
inline const wchar_t kDone[] = L"转换完成!!!";
inline const wchar_t kAborted[] = L"转换中止!!!";
inline const wchar_t kFailed[] = L"转换失败!!! ";
inline const wchar_t kProgress[] = L"正在转换, 已转换";

// A path from the command line (UTF-8); a Unix one through drive Z:.
std::wstring WindowsPath(const char* arg);

bool StartsWith(const std::wstring& text, const std::wstring& prefix);
bool IsFinal(const std::wstring& status);
// The percentage a progress text shows, or -1 for any other status.
int ProgressPercent(const std::wstring& status);
// The percentages of the progress texts among the statuses, in order.
std::vector<int> ProgressPercents(const std::vector<std::wstring>& statuses);

// Polls until done() holds; false once timeoutMs has passed.
template <class F>
bool WaitFor(F done, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    if (done()) return true;
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(10);
  }
}

// Files, by wide path; the long-path prefix is added where needed.
bool WriteBytes(const std::wstring& path, const std::string& bytes);
bool ReadBytes(const std::wstring& path, std::string* bytes);
bool Exists(const std::wstring& path);
std::vector<std::wstring> ListDir(const std::wstring& dir);  // sorted names
bool DeleteTree(const std::wstring& dir);

struct ProcessInfo {
  DWORD pid;
  DWORD parent;
};
// Every running process named mencoder.exe.
std::vector<ProcessInfo> Encoders();
bool Alive(DWORD pid);
void EndProcess(DWORD pid, UINT code);

enum class Encoder { Fake, Misbehaving, Real, None };

class App {
 public:
  App();
  // The program as it lies in folder, with whatever is beside it; the
  // folder is left as it is.
  explicit App(const std::wstring& folder);
  ~App();

  const std::wstring& Dir() const { return dir_; }
  std::wstring File(const std::wstring& name) const { return dir_ + L"\\" + name; }
  DWORD Pid() const { return pi_.dwProcessId; }
  HANDLE Process() const { return pi_.hProcess; }
  HWND Window() const { return form_; }

  // Copies the encoder to use next beside the program (None removes it)
  // and sets how it behaves: the fake's scenario or the other's mode.
  void Use(Encoder encoder, const std::string& way);

  // Starts vorelda.exe and waits for its window. False if it did not come.
  bool Launch();
  // Closes the window and ends what is left of the program and its encoders.
  void Close();
  // Asks the window to close, as its close box does, and returns at once.
  void PostClose();

  void SetText(int id, const std::wstring& text);
  std::wstring Text(int id);
  std::wstring Status();
  void SetClip(bool on, const std::wstring& start, const std::wstring& length);
  void SetPaths(const std::wstring& input, const std::wstring& output);

  // Start as a click, returning once the whole run is over; the status then.
  std::wstring RunToEnd(DWORD timeoutMs = 120000);
  // Start posted: returns at once. The status is blanked first.
  void PostStart();
  // Abort as a click, served by the window before this returns.
  void Abort();
  // Polls the status until it is a final text; every text seen is kept.
  bool WatchUntilFinal(DWORD timeoutMs);
  bool WatchUntil(const std::wstring& prefix, DWORD timeoutMs);
  const std::vector<std::wstring>& Seen() const { return seen_; }

  // The encoders this program started that still run.
  std::vector<DWORD> OwnEncoders();

 private:
  void Click(int id, DWORD waitMs);  // 0: posted, else sent and served

  std::wstring dir_;
  bool ownsDir_ = true;
  PROCESS_INFORMATION pi_{};
  HWND form_ = nullptr;
  std::vector<std::wstring> seen_;
};

// A text in UTF-8, for the tests' messages and the stand-in's records.
std::string Utf8(const std::wstring& text);

}  // namespace vorelda::reliability
