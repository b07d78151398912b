/*
 * Helpers and a driver that run the program as a separate process and watch it from outside. The
 * App constructor copies vorelda.exe and a chosen encoder, named mencoder.exe, into a temporary
 * folder of its own. Launch starts the program there and finds its main window, and later calls
 * drive the controls by id and read the status label; they all need the window handle that Launch
 * finds. The Watch methods poll the status and record each change in seen_, which PostStart and
 * RunToEnd clear first. Encoders() scans every process for mencoder.exe so that Close and the
 * tests can end those the program left behind, matched by parent process id.
 */
#include "reliability_app.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cwchar>

#include "system/text_win32.h"
#include "window/layout_win32.h"

namespace vorelda::reliability {

// Filled in by the test program's main before any test runs; App copies its executables from these
// paths.
Programs g_programs;

namespace {

// Paths past MAX_PATH need the \\?\ form with the wide file functions.
std::wstring Long(const std::wstring& path) {
  if (path.size() < MAX_PATH - 12 || path.rfind(L"\\\\?\\", 0) == 0) return path;
  return L"\\\\?\\" + path;
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t cls[64];
  // The buffer starts terminated, so a failed GetClassNameW gives an empty name rather than stray
  // characters.
  cls[0] = L'\0';
  GetClassNameW(hwnd, cls, 64);
  return cls;
}

struct TopLevelQuery {
  DWORD pid;
  HWND found;
};

// Skips windows of other processes, hidden windows and dialog-class windows such as message boxes,
// and accepts only the exact title "Vorelda". Returning FALSE stops EnumWindows at the first
// match.
BOOL CALLBACK MatchForm(HWND hwnd, LPARAM param) {
  auto* q = reinterpret_cast<TopLevelQuery*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != q->pid || !IsWindowVisible(hwnd) || ClassOf(hwnd) == L"#32770") return TRUE;
  wchar_t title[64];
  title[0] = L'\0';
  GetWindowTextW(hwnd, title, 64);
  if (lstrcmpW(title, L"Vorelda") != 0) return TRUE;
  q->found = hwnd;
  return FALSE;
}

}  // namespace

// n counts the terminator, which the resize removes. If the conversion fails, n is 0, and the
// one-character string is cut back to empty. A Unix path such as /tmp/media becomes Z:\tmp\media,
// Wine's drive for the root.
std::wstring WindowsPath(const char* arg) {
  int n = MultiByteToWideChar(CP_UTF8, 0, arg, -1, nullptr, 0);
  std::wstring path(static_cast<size_t>(n > 0 ? n : 1), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, arg, -1, &path[0], n);
  path.resize(path.size() - 1);
  if (!path.empty() && path[0] == L'/') {
    std::replace(path.begin(), path.end(), L'/', L'\\');
    path = L"Z:" + path;
  }
  return path;
}

bool StartsWith(const std::wstring& text, const std::wstring& prefix) {
  // A text shorter than the prefix simply compares unequal, and an empty prefix matches every
  // text.
  return text.compare(0, prefix.size(), prefix) == 0;
}

int ProgressPercent(const std::wstring& status) {
  if (!StartsWith(status, kProgress)) return -1;
  // _wtoi reads the digits right after the prefix: kProgress followed by "42%" gives 42, and no
  // digits give 0.
  return _wtoi(status.c_str() + wcslen(kProgress));
}

// Keeps only the progress texts, in the order they were seen, so a check for rising progress sees
// the sequence of the run.
std::vector<int> ProgressPercents(const std::vector<std::wstring>& statuses) {
  std::vector<int> percents;
  for (const std::wstring& s : statuses)
    if (StartsWith(s, kProgress)) percents.push_back(ProgressPercent(s));
  return percents;
}

bool IsFinal(const std::wstring& status) {
  return status == kDone || status == kAborted || StartsWith(status, kFailed);
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE f = CreateFileW(Long(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // Empty bytes count as written: the file is left empty and written stays 0, matching the size of
  // 0.
  BOOL ok = bytes.empty() ||
            WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
  return ok && written == bytes.size();
}

// The file is shared for writing too, so it can be read while the encoder still writes it. The
// result is true once the file is open, even if a read stops partway.
bool ReadBytes(const std::wstring& path, std::string* bytes) {
  bytes->clear();
  HANDLE f = CreateFileW(Long(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(f, buffer, sizeof(buffer), &got, nullptr) && got > 0) bytes->append(buffer, got);
  CloseHandle(f);
  return true;
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(Long(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::wstring> ListDir(const std::wstring& dir) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(Long(dir + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  // Sorted, so callers get a stable order whatever the file system returns.
  std::sort(names.begin(), names.end());
  return names;
}

bool DeleteTree(const std::wstring& dir) {
  bool ok = true;
  for (const std::wstring& name : ListDir(dir)) {
    std::wstring full = dir + L"\\" + name;
    DWORD attributes = GetFileAttributesW(Long(full).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      ok = DeleteTree(full) && ok;
    else
      ok = DeleteFileW(Long(full).c_str()) && ok;
  }
  return RemoveDirectoryW(Long(dir).c_str()) && ok;
}

// Matches by executable name, ignoring case, across all processes. It records each match's parent
// process id so that callers can pick out one program's children.
std::vector<ProcessInfo> Encoders() {
  std::vector<ProcessInfo> found;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return found;
  PROCESSENTRY32W entry;
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snap, &entry); more; more = Process32NextW(snap, &entry)) {
    if (_wcsicmp(entry.szExeFile, L"mencoder.exe") == 0)
      found.push_back({entry.th32ProcessID, entry.th32ParentProcessID});
  }
  CloseHandle(snap);
  return found;
}

// pid 0, or a process that cannot be opened, counts as not running. A zero-length wait that times
// out means the process has not exited.
bool Alive(DWORD pid) {
  if (pid == 0) return false;
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!h) return false;
  bool running = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
  CloseHandle(h);
  return running;
}

// Waits up to 5 s after terminating, so that callers checking Alive right away see the process
// gone.
void EndProcess(DWORD pid, UINT code) {
  if (pid == 0) return;
  HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
  if (!h) return;
  TerminateProcess(h, code);
  WaitForSingleObject(h, 5000);
  CloseHandle(h);
}

// Each App gets its own folder from the process id and a serial. It copies the program into that
// folder and starts out with the fake encoder and the scenario "nul".
App::App() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  static int serial = 0;
  dir_ = std::wstring(temp) + L"vorelda-rel-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(++serial);
  if (!dir_.empty() && dir_.back() == L'\\') dir_.pop_back();
  CreateDirectoryW(dir_.c_str(), nullptr);
  CopyFileW(g_programs.vorelda.c_str(), File(L"vorelda.exe").c_str(), FALSE);
  Use(Encoder::Fake, "nul");
}

// Uses an existing folder as it is: nothing is copied into it, and since ownsDir_ is false the
// destructor leaves it in place.
App::App(const std::wstring& folder) : dir_(folder), ownsDir_(false) {}

App::~App() {
  Close();
  // Deletion is retried for up to 5 s, because processes that just ended may still hold their
  // files.
  if (ownsDir_) WaitFor([&] { return DeleteTree(dir_); }, 5000);
}

void App::Use(Encoder encoder, const std::string& way) {
  std::wstring target = File(L"mencoder.exe");
  // The last run's encoder may need a moment to let go of its image.
  if (encoder == Encoder::None) {
    WaitFor([&] { return DeleteFileW(target.c_str()) || !Exists(target); }, 5000);
    return;
  }
  // Every value other than Fake and Real takes the misbehaving encoder. Copying is retried because
  // the encoder from the last run may still lock its image.
  const std::wstring& from = encoder == Encoder::Fake   ? g_programs.fake
                             : encoder == Encoder::Real ? g_programs.real
                                                        : g_programs.misbehaving;
  WaitFor([&] { return CopyFileW(from.c_str(), target.c_str(), FALSE) != FALSE; }, 5000);
  if (encoder == Encoder::Real) return;
  // The fake encoder gets its scenario and the misbehaving one its mode, each as one line; the
  // real encoder gets no file.
  WriteBytes(File(encoder == Encoder::Fake ? L"fake-scenario.txt" : L"reliability-mode.txt"),
             way + "\n");
}

bool App::Launch() {
  std::wstring exe = File(L"vorelda.exe");
  std::wstring cmd = L"\"" + exe + L"\"";
  STARTUPINFOW si;
  ZeroMemory(&si, sizeof(si));
  si.cb = sizeof(si);
  // The fake encoder reads its scenario from its folder: none in the
  // environment may override it.
  SetEnvironmentVariableW(L"VORELDA_FAKE_SCENARIO", nullptr);
  // The program starts with its own folder as working directory, where the encoder and the
  // scenario file lie.
  if (!CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, dir_.c_str(), &si,
                      &pi_))
    return false;
  // Waits up to 60 s for the main window together with its Start button, then up to 10 s for the
  // ready status. form_ is set here, and the other calls depend on it.
  if (!WaitFor([&] {
        TopLevelQuery q{pi_.dwProcessId, nullptr};
        EnumWindows(MatchForm, reinterpret_cast<LPARAM>(&q));
        form_ = q.found;
        return form_ && GetDlgItem(form_, kIdCommand1);
      }, 60000))
    return false;
  return WaitFor([&] { return Status() == kReady; }, 10000);
}

void App::Close() {
  if (!pi_.hProcess) return;
  // Asks the window to close, gives it 15 s, then terminates the process. Afterwards it ends any
  // encoder whose parent was this process.
  if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) {
    if (form_ && IsWindow(form_)) PostMessageW(form_, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi_.hProcess, 15000) == WAIT_TIMEOUT) TerminateProcess(pi_.hProcess, 1);
    WaitForSingleObject(pi_.hProcess, 5000);
  }
  for (const ProcessInfo& p : Encoders())
    if (p.parent == pi_.dwProcessId) EndProcess(p.pid, 1);
  CloseHandle(pi_.hThread);
  CloseHandle(pi_.hProcess);
  // Zeroing pi_ makes a second Close, such as the destructor's, return at once.
  pi_ = PROCESS_INFORMATION{};
  form_ = nullptr;
}

void App::PostClose() {
  if (form_ && IsWindow(form_)) PostMessageW(form_, WM_CLOSE, 0, 0);
}

void App::SetText(int id, const std::wstring& text) {
  DWORD_PTR result = 0;
  // The 10 s timeout keeps a hung window from hanging the test; the result is ignored.
  SendMessageTimeoutW(GetDlgItem(form_, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                      SMTO_NORMAL, 10000, &result);
}

std::wstring App::Text(int id) {
  std::vector<wchar_t> buffer(4096, L'\0');
  DWORD_PTR result = 0;
  // On failure or timeout this returns "<no answer>", which IsFinal rejects, so the watch loops
  // keep polling. result is the number of characters copied.
  if (!SendMessageTimeoutW(GetDlgItem(form_, id), WM_GETTEXT, buffer.size(),
                           reinterpret_cast<LPARAM>(buffer.data()), SMTO_NORMAL, 10000, &result))
    return L"<no answer>";
  return std::wstring(buffer.data(), result);
}

std::wstring App::Status() { return Text(kIdLabel1); }

void App::SetClip(bool on, const std::wstring& start, const std::wstring& length) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(GetDlgItem(form_, kIdCheck1), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED,
                      0, SMTO_NORMAL, 10000, &result);
  SetText(kIdText3, start);
  SetText(kIdText4, length);
}

void App::SetPaths(const std::wstring& input, const std::wstring& output) {
  SetText(kIdText1, input);
  SetText(kIdText2, output);
}

void App::Click(int id, DWORD waitMs) {
  WPARAM w = MAKEWPARAM(id, BN_CLICKED);
  LPARAM l = reinterpret_cast<LPARAM>(GetDlgItem(form_, id));
  // With waitMs 0 the click is posted and this returns at once. Otherwise it is sent, and the call
  // blocks until the handler returns or waitMs passes.
  if (waitMs == 0) {
    PostMessageW(form_, WM_COMMAND, w, l);
    return;
  }
  DWORD_PTR result = 0;
  SendMessageTimeoutW(form_, WM_COMMAND, w, l, SMTO_NORMAL, waitMs, &result);
}

std::wstring App::RunToEnd(DWORD timeoutMs) {
  // The status is reset to "-" first, so that a final status left from the last run is not taken
  // as this run's end.
  SetText(kIdLabel1, L"-");
  seen_.clear();
  Click(kIdCommand1, timeoutMs);
  return Status();
}

void App::PostStart() {
  SetText(kIdLabel1, L"-");
  seen_.clear();
  Click(kIdCommand1, 0);
}

void App::Abort() { Click(kIdCommand4, 30000); }

bool App::WatchUntil(const std::wstring& prefix, DWORD timeoutMs) {
  return WaitFor([&] {
    std::wstring s = Status();
    // Records a text only when it differs from the last one recorded. Texts that come and go
    // between two polls are never seen.
    if (seen_.empty() || seen_.back() != s) seen_.push_back(s);
    return StartsWith(s, prefix);
  }, timeoutMs);
}

bool App::WatchUntilFinal(DWORD timeoutMs) {
  return WaitFor([&] {
    std::wstring s = Status();
    if (seen_.empty() || seen_.back() != s) seen_.push_back(s);
    return IsFinal(s);
  }, timeoutMs);
}

std::vector<DWORD> App::OwnEncoders() {
  std::vector<DWORD> own;
  for (const ProcessInfo& p : Encoders())
    if (p.parent == pi_.dwProcessId && Alive(p.pid)) own.push_back(p.pid);
  return own;
}

std::string Utf8(const std::wstring& text) { return Narrow(text); }

}  // namespace vorelda::reliability
