// The Windows program driven from outside, as a user would: the test starts
// vorelda.exe in a folder of its own with the stand-in encoder beside it as
// mencoder.exe, finds the window and its controls by class, text and place,
// clicks and types through window messages and reads the results back.
//
// Arguments: vorelda.exe, the stand-in encoder, and where to save a
// screenshot of the window (BMP). Unix paths are taken through drive Z:.
#include <windows.h>

#include <shlobj.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "status_texts.h"
#include "window/controller.h"
#include "window/font_win32.h"

namespace {

std::wstring g_vorelda;
std::wstring g_encoder;
std::wstring g_screenshot;

std::wstring WindowsPath(const char* arg) {
  std::wstring path;
  int n = MultiByteToWideChar(CP_UTF8, 0, arg, -1, nullptr, 0);
  if (n > 0) {
    path.resize(static_cast<size_t>(n));
    MultiByteToWideChar(CP_UTF8, 0, arg, -1, &path[0], n);
    path.resize(static_cast<size_t>(n - 1));
  }
  if (!path.empty() && path[0] == L'/') {
    for (wchar_t& c : path)
      if (c == L'/') c = L'\\';
    path = L"Z:" + path;
  }
  return path;
}

// Polls until done() holds or timeoutMs has passed. The bounds are
// generous: the machine may be busy and Wine slow to start.
bool WaitFor(const std::function<bool()>& done, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    if (done()) return true;
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(10);
  }
}

// Text of a window of another process. WM_GETTEXT works for edits too,
// where GetWindowTextW does not cross the process boundary.
std::wstring TextOf(HWND hwnd) {
  wchar_t buffer[1024];
  buffer[0] = L'\0';
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer),
                           SMTO_ABORTIFHUNG, 5000, &result))
    return L"<no answer>";
  buffer[1023] = L'\0';
  return buffer;
}

void SetTextOf(HWND hwnd, const std::wstring& text) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                      SMTO_ABORTIFHUNG, 5000, &result);
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t cls[64];
  cls[0] = L'\0';
  GetClassNameW(hwnd, cls, 64);
  return cls;
}

bool StartsWith(const std::wstring& text, const std::wstring& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The processes named mencoder.exe whose parent is the given process.
std::vector<DWORD> EncoderChildren(DWORD parent) {
  std::vector<DWORD> found;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return found;
  PROCESSENTRY32W entry;
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snap, &entry); more; more = Process32NextW(snap, &entry)) {
    if (entry.th32ParentProcessID == parent && _wcsicmp(entry.szExeFile, L"mencoder.exe") == 0)
      found.push_back(entry.th32ProcessID);
  }
  CloseHandle(snap);
  return found;
}

void EndProcess(DWORD pid) {
  HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
  if (!h) return;
  TerminateProcess(h, 1);
  WaitForSingleObject(h, 5000);
  CloseHandle(h);
}

// Pixels of a stretch of the screen, 32 bits each, top row first.
std::vector<DWORD> Capture(const RECT& r) {
  int w = r.right - r.left;
  int h = r.bottom - r.top;
  std::vector<DWORD> pixels;
  if (w <= 0 || h <= 0) return pixels;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  SelectObject(mem, old);
  BITMAPINFO info;
  ZeroMemory(&info, sizeof(info));
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  pixels.resize(static_cast<size_t>(w) * h);
  if (!GetDIBits(mem, bmp, 0, h, pixels.data(), &info, DIB_RGB_COLORS)) pixels.clear();
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  for (DWORD& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

bool SaveBmp(const std::wstring& path, const RECT& r) {
  std::vector<DWORD> pixels = Capture(r);
  if (pixels.empty()) return false;
  BITMAPFILEHEADER file;
  BITMAPINFOHEADER info;
  ZeroMemory(&file, sizeof(file));
  ZeroMemory(&info, sizeof(info));
  info.biSize = sizeof(info);
  info.biWidth = r.right - r.left;
  info.biHeight = -(r.bottom - r.top);
  info.biPlanes = 1;
  info.biBitCount = 32;
  info.biCompression = BI_RGB;
  DWORD bytes = static_cast<DWORD>(pixels.size() * sizeof(DWORD));
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof(file) + sizeof(info);
  file.bfSize = file.bfOffBits + bytes;
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (!f) return false;
  bool ok = fwrite(&file, sizeof(file), 1, f) == 1 && fwrite(&info, sizeof(info), 1, f) == 1 &&
            fwrite(pixels.data(), bytes, 1, f) == 1;
  fclose(f);
  return ok;
}

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi;
}

int Px(int twips) { return MulDiv(twips, ScreenDpi(), 1440); }

// The pixel most of a capture shows: the background behind a text.
DWORD Background(const std::vector<DWORD>& pixels) {
  std::map<DWORD, size_t> counts;
  for (DWORD p : pixels) ++counts[p];
  DWORD most = 0;
  size_t seen = 0;
  for (const auto& [pixel, count] : counts) {
    if (count > seen) {
      most = pixel;
      seen = count;
    }
  }
  return most;
}

// Puts the mouse at a point of the screen as a hand would: input events, so
// the window under it gets its mouse moves.
void MoveMouseTo(int x, int y) {
  SetCursorPos(x, y);
  INPUT input;
  ZeroMemory(&input, sizeof(input));
  input.type = INPUT_MOUSE;
  input.mi.dx = MulDiv(x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
  input.mi.dy = MulDiv(y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &input, sizeof(input));
}

// The controls as the window should show them: place and size in twips.
struct Expected {
  const char* name;
  const wchar_t* cls;
  const wchar_t* text;
  int left, top, width, height;
  bool enabled;
};

const Expected kTable[] = {
    {"Label2", L"Static", L"输入视频", 240, 375, 735, 255, true},
    {"Text1", L"Edit", L"", 1035, 315, 7695, 300, false},
    {"Command2", L"Button", L"浏 览", 9015, 270, 765, 315, true},
    {"Label3", L"Static", L"输出mp3", 240, 825, 735, 285, true},
    {"Text2", L"Edit", L"", 1020, 795, 7695, 330, false},
    {"Label1", L"Static", L"设置输入视频和输出路径后点击开始", 285, 1380, 3240, 255, true},
    {"Check1", L"Button", L"截取模式", 3810, 1350, 1050, 255, true},
    {"Label4", L"Static", L"从", 4950, 1365, 195, 270, true},
    {"Text3", L"Edit", L"1", 5250, 1335, 450, 300, true},
    {"Label5", L"Static", L"秒开始截取", 5790, 1365, 945, 270, true},
    {"Text4", L"Edit", L"60", 6720, 1335, 495, 270, true},
    {"Label6", L"Static", L"秒", 7305, 1365, 285, 315, true},
    {"Command4", L"Button", L"中 止", 7950, 1305, 825, 345, true},
    {"Command1", L"Button", L"开 始", 9030, 1305, 765, 345, true},
};

struct ChildInfo {
  HWND hwnd;
  std::wstring cls;
  std::wstring text;
  RECT place;  // in the parent's client coordinates
};

BOOL CALLBACK CollectChild(HWND hwnd, LPARAM param) {
  auto* list = reinterpret_cast<std::vector<ChildInfo>*>(param);
  ChildInfo c;
  c.hwnd = hwnd;
  c.cls = ClassOf(hwnd);
  c.text = TextOf(hwnd);
  GetWindowRect(hwnd, &c.place);
  MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&c.place), 2);
  list->push_back(c);
  return TRUE;
}

bool Near(int a, int b) { return std::abs(a - b) <= 2; }

struct TopLevelQuery {
  DWORD pid;
  const wchar_t* cls;    // or null for any class
  const wchar_t* title;  // or null for any title
  HWND found;
};

BOOL CALLBACK MatchTopLevel(HWND hwnd, LPARAM param) {
  auto* q = reinterpret_cast<TopLevelQuery*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != q->pid || !IsWindowVisible(hwnd)) return TRUE;
  if (q->cls && ClassOf(hwnd) != q->cls) return TRUE;
  if (q->title) {
    wchar_t title[256];
    title[0] = L'\0';
    GetWindowTextW(hwnd, title, 256);
    if (lstrcmpW(title, q->title) != 0) return TRUE;
  }
  q->found = hwnd;
  return FALSE;
}

HWND FindTopLevel(DWORD pid, const wchar_t* cls, const wchar_t* title) {
  TopLevelQuery q{pid, cls, title, nullptr};
  EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&q));
  return q.found;
}

bool DeleteTree(const std::wstring& dir) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring full = dir + L"\\" + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        DeleteTree(full);
      else
        DeleteFileW(full.c_str());
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  return RemoveDirectoryW(dir.c_str()) != 0;
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  fclose(f);
  return ok;
}

// The whole file, or "<missing>".
std::string ReadBytes(const std::wstring& path) {
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return "<missing>";
  std::string bytes;
  char buffer[4096];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.append(buffer, got);
  fclose(f);
  return bytes;
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The short (8.3) form of an existing path, as the system gives it.
std::wstring ShortOf(const std::wstring& path) {
  wchar_t buffer[MAX_PATH];
  DWORD n = GetShortPathNameW(path.c_str(), buffer, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(buffer, n) : L"<none>";
}

// The text in the system's ANSI code page, as a program of the byte
// functions sees it; "<unencodable>" where the code page lacks a character.
std::string AnsiBytes(const std::wstring& text) {
  BOOL lossy = FALSE;
  int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(),
                              static_cast<int>(text.size()), nullptr, 0, nullptr, &lossy);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()),
                        &out[0], n, nullptr, &lossy);
  return lossy ? "<unencodable>" : out;
}

// The MP3 the real encoder wrote in the stand-in's mp3 ending.
const unsigned char kRecordedMp3[] = {
#include "recorded_mp3.inc"
};

const wchar_t kReady[] = L"设置输入视频和输出路径后点击开始";
const wchar_t kDone[] = L"转换完成!!!";
const wchar_t kAborted[] = L"转换中止!!!";
const wchar_t kProgress[] = L"正在转换, 已转换";

// One running vorelda.exe in a scratch folder, with its window and controls.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(g_vorelda.empty()) << "usage: window_test vorelda.exe encoder.exe shot.bmp";
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    static int serial = 0;
    dir_ = std::wstring(temp) + L"vorelda-window-" + std::to_wstring(GetCurrentProcessId()) +
           L"-" + std::to_wstring(++serial);
    ASSERT_TRUE(CreateDirectoryW(dir_.c_str(), nullptr));
    ASSERT_TRUE(CopyFileW(g_vorelda.c_str(), (dir_ + L"\\vorelda.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(g_encoder.c_str(), (dir_ + L"\\mencoder.exe").c_str(), FALSE));
  }

  // A folder made with the program and the encoder copied into it.
  bool UnpackInto(const std::wstring& home) {
    return CreateDirectoryW(home.c_str(), nullptr) &&
           CopyFileW(g_vorelda.c_str(), (home + L"\\vorelda.exe").c_str(), FALSE) &&
           CopyFileW(g_encoder.c_str(), (home + L"\\mencoder.exe").c_str(), FALSE);
  }

  // Starts the program, from the scratch folder or from another one that
  // holds it and the encoder; the stand-in encoder it runs inherits the
  // environment set here.
  void Launch(const wchar_t* scenario, const std::wstring& home = L"") {
    SetEnvironmentVariableW(L"VORELDA_FAKE_SCENARIO", scenario);
    std::wstring exe = (home.empty() ? dir_ : home) + L"\\vorelda.exe";
    std::wstring cmd = L"\"" + exe + L"\"";
    STARTUPINFOW si;
    ZeroMemory(&si, sizeof(si));
    si.cb = sizeof(si);
    ZeroMemory(&pi_, sizeof(pi_));
    ASSERT_TRUE(CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr,
                               dir_.c_str(), &si, &pi_));
    SetEnvironmentVariableW(L"VORELDA_FAKE_SCENARIO", nullptr);

    ASSERT_TRUE(WaitFor([&] { return (form_ = FindTopLevel(pi_.dwProcessId, nullptr, L"Vorelda")); },
                        60000))
        << "the window did not appear";
    std::vector<ChildInfo> children;
    ASSERT_TRUE(WaitFor([&] {
      children.clear();
      EnumChildWindows(form_, CollectChild, reinterpret_cast<LPARAM>(&children));
      return children.size() >= 14;
    }, 10000));
    for (const Expected& e : kTable) {
      for (const ChildInfo& c : children) {
        if (_wcsicmp(c.cls.c_str(), e.cls) == 0 && c.text == e.text &&
            Near(c.place.left, Px(e.left)) && Near(c.place.top, Px(e.top))) {
          controls_[e.name] = c.hwnd;
        }
      }
    }
  }

  void TearDown() override {
    if (pi_.hProcess) {
      if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) {
        if (form_ && IsWindow(form_)) PostMessageW(form_, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(pi_.hProcess, 15000) == WAIT_TIMEOUT)
          TerminateProcess(pi_.hProcess, 1);
        WaitForSingleObject(pi_.hProcess, 5000);
      }
      for (DWORD pid : EncoderChildren(pi_.dwProcessId)) EndProcess(pid);
      CloseHandle(pi_.hThread);
      CloseHandle(pi_.hProcess);
      pi_.hProcess = nullptr;
    }
    if (!dir_.empty()) {
      // The encoder may need a moment to let go of its files.
      WaitFor([&] { return DeleteTree(dir_); }, 5000);
    }
  }

  HWND Control(const char* name) {
    auto it = controls_.find(name);
    return it == controls_.end() ? nullptr : it->second;
  }

  std::wstring Status() { return TextOf(Control("Label1")); }

  void Click(const char* name) { PostMessageW(Control(name), BM_CLICK, 0, 0); }

  // Fills the path fields the way Browse would, for a run.
  void SetPaths(const std::wstring& input, const std::wstring& output) {
    SetTextOf(Control("Text1"), input);
    SetTextOf(Control("Text2"), output);
  }

  // Watches the status line until it shows `last`; every text seen on the
  // way is kept.
  bool WatchStatusUntil(const std::wstring& last, DWORD timeoutMs) {
    return WaitFor([&] {
      std::wstring s = Status();
      if (seen_.empty() || seen_.back() != s) seen_.push_back(s);
      return s == last;
    }, timeoutMs);
  }

  // The rightmost column of a control that shows anything but its
  // background, once the window is drawn afresh; -1 when it shows nothing.
  int InkRight(HWND control) {
    RedrawWindow(form_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Sleep(200);
    RECT r;
    GetWindowRect(control, &r);
    std::vector<DWORD> pixels = Capture(r);
    const int w = r.right - r.left;
    if (pixels.empty() || w <= 0) return -1;
    const DWORD back = Background(pixels);
    int right = -1;
    for (size_t i = 0; i < pixels.size(); ++i)
      if (pixels[i] != back) right = std::max(right, static_cast<int>(i % static_cast<size_t>(w)));
    return right;
  }

  // Rests the mouse on a control, after a move from outside the window, for
  // up to waitMs: the tooltip of the program that comes up, or null.
  HWND HoverForTooltip(HWND control, DWORD waitMs) {
    MoveMouseTo(0, 0);
    Sleep(300);
    RECT r;
    GetWindowRect(control, &r);
    const int x = (r.left + r.right) / 2;
    const int y = (r.top + r.bottom) / 2;
    // Every move restarts the tooltip's wait before it shows: move, then
    // keep still.
    HWND tip = nullptr;
    for (int attempt = 0; attempt < 3 && !tip; ++attempt) {
      MoveMouseTo(x + attempt % 2, y);
      WaitFor([&] {
        tip = FindTopLevel(pi_.dwProcessId, L"tooltips_class32", nullptr);
        return tip != nullptr;
      }, waitMs / 3);
    }
    return tip;
  }

  bool SawProgress() const {
    for (const std::wstring& s : seen_)
      if (StartsWith(s, kProgress)) return true;
    return false;
  }

  // The Open dialog the program shows, once it is up with its buttons.
  HWND WaitForOpenDialog() {
    HWND dialog = nullptr;
    WaitFor([&] {
      dialog = FindTopLevel(pi_.dwProcessId, L"#32770", nullptr);
      return dialog && GetDlgItem(dialog, IDOK) && FileNameField(dialog);
    }, 30000);
    return dialog;
  }

  // The file name field: an edit somewhere inside the combo box cmb13
  // (a ComboBoxEx under Wine), or a plain edit edt1, by the dialog's style.
  static HWND FileNameField(HWND dialog) {
    HWND combo = GetDlgItem(dialog, 0x47c);
    if (combo) {
      std::vector<ChildInfo> inside;
      EnumChildWindows(combo, CollectChild, reinterpret_cast<LPARAM>(&inside));
      for (const ChildInfo& c : inside)
        if (_wcsicmp(c.cls.c_str(), L"Edit") == 0) return c.hwnd;
    }
    return GetDlgItem(dialog, 0x480);
  }

  // Drops the names on the window as the file manager does: a DROPFILES
  // record with the names in wide text, handed over with WM_DROPFILES. The
  // system builds that record inside the program; here the test writes it
  // into a block it allocates in the program, which GlobalLock there takes
  // as a fixed block. Sent, so the drop has been served on return.
  void Drop(const std::vector<std::wstring>& names) {
    std::vector<BYTE> record(sizeof(DROPFILES), 0);
    DROPFILES header;
    ZeroMemory(&header, sizeof(header));
    header.pFiles = sizeof(DROPFILES);
    header.pt.x = Px(3000);
    header.pt.y = Px(400);
    header.fNC = FALSE;
    header.fWide = TRUE;
    CopyMemory(record.data(), &header, sizeof(header));
    for (const std::wstring& name : names) {
      const BYTE* bytes = reinterpret_cast<const BYTE*>(name.c_str());
      record.insert(record.end(), bytes, bytes + (name.size() + 1) * sizeof(wchar_t));
    }
    record.insert(record.end(), sizeof(wchar_t), 0);

    void* remote = VirtualAllocEx(pi_.hProcess, nullptr, record.size(), MEM_COMMIT | MEM_RESERVE,
                                  PAGE_READWRITE);
    ASSERT_NE(remote, nullptr);
    SIZE_T written = 0;
    ASSERT_TRUE(WriteProcessMemory(pi_.hProcess, remote, record.data(), record.size(), &written));
    DWORD_PTR result = 0;
    EXPECT_TRUE(SendMessageTimeoutW(form_, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0,
                                    SMTO_ABORTIFHUNG, 10000, &result));
    VirtualFreeEx(pi_.hProcess, remote, 0, MEM_RELEASE);
  }

  // The window and the tooltip over it, kept beside the tests as the
  // screenshot's name with `suffix`, when a screenshot is asked for.
  void ScreenshotWithTip(HWND tip, const std::wstring& suffix) {
    if (g_screenshot.empty()) return;
    RECT shot;
    RECT tipRect;
    GetWindowRect(form_, &shot);
    GetWindowRect(tip, &tipRect);
    UnionRect(&shot, &shot, &tipRect);
    std::wstring path = g_screenshot.substr(0, g_screenshot.rfind(L'.')) + suffix + L".bmp";
    EXPECT_TRUE(SaveBmp(path, shot));
  }

  void Screenshot(const std::wstring& path) {
    SetWindowPos(form_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    RedrawWindow(form_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Sleep(300);
    RECT r;
    GetWindowRect(form_, &r);
    EXPECT_TRUE(SaveBmp(path, r));
  }

  std::wstring dir_;
  PROCESS_INFORMATION pi_{};
  HWND form_ = nullptr;
  std::map<std::string, HWND> controls_;
  std::vector<std::wstring> seen_;
};

TEST_F(WindowTest, ShowsTheFormAsDesigned) {
  Launch(L"replay");
  ASSERT_NE(form_, nullptr);

  LONG style = GetWindowLongW(form_, GWL_STYLE);
  EXPECT_FALSE(style & WS_THICKFRAME) << "the window must not be resizable";
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_MINIMIZEBOX);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);

  RECT client;
  GetClientRect(form_, &client);
  EXPECT_EQ(client.right, Px(9975));
  EXPECT_EQ(client.bottom, Px(1890));
  if (ScreenDpi() == 96) {
    EXPECT_EQ(client.right, 665);
    EXPECT_EQ(client.bottom, 126);
  }

  RECT frame;
  GetWindowRect(form_, &frame);
  EXPECT_NEAR((frame.left + frame.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 2);
  EXPECT_NEAR((frame.top + frame.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 2);

  // Every control of the table, with its text, place, size and state.
  for (const Expected& e : kTable) {
    SCOPED_TRACE(e.name);
    HWND c = Control(e.name);
    ASSERT_NE(c, nullptr) << "no control with that class, text and place";
    RECT r;
    GetWindowRect(c, &r);
    EXPECT_TRUE(Near(r.right - r.left, Px(e.width))) << r.right - r.left;
    EXPECT_TRUE(Near(r.bottom - r.top, Px(e.height))) << r.bottom - r.top;
    EXPECT_EQ(IsWindowEnabled(c) != FALSE, e.enabled);
    EXPECT_TRUE(IsWindowVisible(c));
  }

  HWND check = Control("Check1");
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(GetWindowLongW(check, GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX);
  EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);

  // The clip fields stay editable with the box ticked.
  SendMessageW(check, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_TRUE(IsWindowEnabled(Control("Text3")));
  EXPECT_TRUE(IsWindowEnabled(Control("Text4")));
  SendMessageW(check, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(WindowTest, ChineseTextsRenderAsGlyphs) {
  Launch(L"replay");
  ASSERT_NE(form_, nullptr);
  SetWindowPos(form_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  RedrawWindow(form_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Sleep(300);

  // With a font that lacks the glyphs every character comes out as the
  // same box (or as nothing): two different characters would look alike.
  auto glyph = [&](const char* name) {
    RECT r;
    GetWindowRect(Control(name), &r);
    r.right = r.left + Px(180);
    r.bottom = r.top + Px(240);
    return Capture(r);
  };
  std::vector<DWORD> cong = glyph("Label4");  // 从
  std::vector<DWORD> miao = glyph("Label6");  // 秒
  ASSERT_FALSE(cong.empty());
  ASSERT_EQ(cong.size(), miao.size());
  auto inked = [](const std::vector<DWORD>& px) {
    for (DWORD p : px)
      if (p != px.front()) return true;
    return false;
  };
  EXPECT_TRUE(inked(cong));
  EXPECT_TRUE(inked(miao));
  EXPECT_NE(cong, miao) << "two different characters drawn alike: boxes, not glyphs";
}

TEST_F(WindowTest, BrowseFillsBothPathsAndCancelEmptiesTheInput) {
  Launch(L"replay");
  ASSERT_NE(form_, nullptr);
  std::wstring video = dir_ + L"\\视频 a.flv";
  ASSERT_TRUE(WriteBytes(video, "FLV"));

  Click("Command2");
  HWND dialog = WaitForOpenDialog();
  ASSERT_NE(dialog, nullptr) << "no Open dialog";
  HWND name = FileNameField(dialog);
  ASSERT_NE(name, nullptr) << "no file name field in the dialog";
  SetTextOf(name, video);
  PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);

  EXPECT_TRUE(WaitFor([&] { return TextOf(Control("Text2")) != L""; }, 30000));
  EXPECT_EQ(_wcsicmp(TextOf(Control("Text1")).c_str(), video.c_str()), 0)
      << TextOf(Control("Text1")).c_str();
  EXPECT_EQ(_wcsicmp(TextOf(Control("Text2")).c_str(), (video + L".mp3").c_str()), 0);
  EXPECT_TRUE(WaitFor([&] { return !FindTopLevel(pi_.dwProcessId, L"#32770", nullptr); }, 10000));

  // Cancel: the input field is emptied, the output is ".mp3" alone.
  Click("Command2");
  dialog = WaitForOpenDialog();
  ASSERT_NE(dialog, nullptr) << "no Open dialog the second time";
  PostMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
  EXPECT_TRUE(WaitFor([&] { return TextOf(Control("Text2")) == L".mp3"; }, 30000))
      << TextOf(Control("Text2")).c_str();
  EXPECT_EQ(TextOf(Control("Text1")), L"");
}

TEST_F(WindowTest, ClosingWhileTheOpenDialogIsUpEndsTheProgram) {
  Launch(L"replay");
  ASSERT_NE(form_, nullptr);
  Click("Command2");
  ASSERT_NE(WaitForOpenDialog(), nullptr) << "no Open dialog";

  PostMessageW(form_, WM_CLOSE, 0, 0);
  ASSERT_EQ(WaitForSingleObject(pi_.hProcess, 20000), WAIT_OBJECT_0) << "the program did not exit";
  DWORD code = 1;
  GetExitCodeProcess(pi_.hProcess, &code);
  EXPECT_EQ(code, 0u);
}

// Runs to the end: the recorded output replayed in pieces, and the ending
// that leaves the MP3 the real encoder wrote, which the finished run gives
// the header players read its length from, in front of the same frames.
TEST_F(WindowTest, StartRunsTheEncoderToTheEnd) {
  Launch(L"");  // the stand-in reads its scenario from its folder, set per run
  ASSERT_NE(form_, nullptr);
  EXPECT_EQ(Status(), kReady);
  const std::string encoded(reinterpret_cast<const char*>(kRecordedMp3), sizeof(kRecordedMp3));
  const struct {
    const char* scenario;
    const wchar_t* input;
  } runs[] = {{"mp3", L"\\two.flv"}, {"replay", L"\\clip.flv"}};
  for (const auto& run : runs) {
    const std::string scenario = run.scenario;
    SCOPED_TRACE(scenario);
    ASSERT_TRUE(WriteBytes(dir_ + L"\\fake-scenario.txt", scenario + "\n"));
    std::wstring input = dir_ + run.input;
    std::wstring output = input + L".mp3";
    ASSERT_TRUE(WriteBytes(input, "FLV"));
    SetPaths(input, output);
    seen_.clear();
    SetTextOf(Control("Label1"), L"");  // the last run's 转换完成!!! is not this one's

    Click("Command1");  // posted: Start runs its own message loop
    EXPECT_TRUE(WatchStatusUntil(kDone, 60000)) << "last status: " << seen_.size();
    EXPECT_TRUE(SawProgress()) << "no progress text seen on the way";
    EXPECT_TRUE(WaitFor([&] { return EncoderChildren(pi_.dwProcessId).empty(); }, 10000));
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(Control("Command2")) != FALSE; }, 10000));
    EXPECT_EQ(Status(), kDone);
    const std::string now = ReadBytes(output);
    EXPECT_TRUE(!now.empty() && now != "<missing>");
    if (scenario != "mp3") continue;

    ASSERT_GT(now.size(), encoded.size());
    EXPECT_EQ(now.substr(36, 4), "Xing");
    EXPECT_TRUE(now.compare(now.size() - encoded.size(), encoded.size(), encoded) == 0)
        << "the frames behind the header are not the encoder's";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((dir_ + L"\\vor*.tmp").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "a new file was left beside the output";
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
  }

  // A picture of the window after the run, kept beside the tests.
  if (!g_screenshot.empty()) Screenshot(g_screenshot);
}

// Every status text the program can show, measured with the font the window
// uses: the status line clips a wider text, and a cut-off reason tells the
// person nothing.
TEST_F(WindowTest, EveryStatusTextFitsTheStatusLine) {
  const std::vector<std::string> texts = vorelda::testing::EveryStatusText();
  const int width = Px(3240);  // Label1's width
  HDC screen = GetDC(nullptr);
  HFONT font = vorelda::CreateUiFont(ScreenDpi());
  HGDIOBJ old = SelectObject(screen, font);
  for (const std::string& text : texts) {
    std::wstring wide(text.size(), L'\0');
    wide.resize(static_cast<size_t>(MultiByteToWideChar(
        CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0],
        static_cast<int>(wide.size()))));
    SIZE extent{0, 0};
    EXPECT_TRUE(GetTextExtentPoint32W(screen, wide.c_str(), static_cast<int>(wide.size()), &extent));
    EXPECT_LE(extent.cx, width) << text;
  }
  SelectObject(screen, old);
  vorelda::DeleteUiFont(font);
  ReleaseDC(nullptr, screen);
}

// The endings recorded from the real encoder, replayed in the window: each
// shows its reason whole, and the status line's tooltip then holds the
// encoder's last words; before the first run and during a run it has none.
TEST_F(WindowTest, EndingsShowWholeAndTheTooltipHoldsTheEncodersLastWords) {
  Launch(L"");  // the stand-in reads its scenario from its folder, set per run
  ASSERT_NE(form_, nullptr);
  SetWindowPos(form_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  HWND label = Control("Label1");
  ASSERT_NE(label, nullptr);
  const std::wstring scenarioFile = dir_ + L"\\fake-scenario.txt";
  RECT labelRect;
  GetWindowRect(label, &labelRect);
  const int labelWidth = labelRect.right - labelRect.left;
  // The check sees a text that is cut off.
  SetTextOf(label, L"转换失败!!! 这是一段比状态栏宽得多的文字, 后半截看不见");
  EXPECT_GE(InkRight(label), labelWidth - 3) << "a text wider than the label went unseen";

  HWND tip = HoverForTooltip(label, 2500);
  EXPECT_EQ(tip, nullptr) << "a tooltip before the first run: " << (tip ? TextOf(tip).size() : 0);

  // The input named in the encoder's words is Chinese: the tooltip shows
  // it in code page 936 turned into text.
  const std::wstring chinese = dir_ + L"\\缺少的 视频.flv";
  const struct {
    const char* scenario;
    std::wstring input;
    std::wstring status;
    std::vector<std::wstring> tipHolds;  // empty: the tooltip is not looked at
  } cases[] = {
      {"replay", dir_ + L"\\in.flv", kDone,
       {L"Video stream:  234.174 kbit/s  (29271 B/s)  size: 117087 bytes  4.000 secs  100 frames\n"
        L"Audio stream:  118.063 kbit/s  (14757 B/s)  size: 60140 bytes  4.075 secs"}},
      {"diskfull", dir_ + L"\\in.flv", L"转换失败!!! 输出不完整, 磁盘可能已满",
       {L"size: 294622 bytes  20.062 secs"}},
      {"nosound", dir_ + L"\\in.flv", L"转换失败!!! 视频没有音轨", {}},
      {"notvideo", dir_ + L"\\in.flv", L"转换失败!!! 无法识别的视频格式", {}},
      {"missing", dir_ + L"\\in.flv", L"转换失败!!! 无法打开输入视频", {}},
      {"readonly", dir_ + L"\\in.flv", L"转换失败!!! 无法写入输出文件",
       {L"Failed to open v20.flv.mp3.\nCannot open output file 'v20.flv.mp3'.\nExiting..."}},
      {"fail", chinese, L"转换失败!!! 无法打开输入视频",
       {L"File not found: '" + chinese + L"'\nFailed to open " + chinese +
        L".\nCannot open file/device.\nExiting..."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    ASSERT_TRUE(WriteBytes(scenarioFile, std::string(c.scenario) + "\n"));
    SetPaths(c.input, c.input + L".mp3");
    seen_.clear();
    Click("Command1");
    ASSERT_TRUE(WatchStatusUntil(c.status, 60000)) << "status: " << seen_.size();
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(Control("Command2")) != FALSE; }, 10000));

    // Shown whole: the text ends before the label does.
    int ink = InkRight(label);
    EXPECT_GE(ink, 0) << "nothing drawn";
    EXPECT_LT(ink, labelWidth - 3) << "the text runs to the label's edge: cut off";

    if (c.tipHolds.empty()) continue;
    tip = HoverForTooltip(label, 10000);
    ASSERT_NE(tip, nullptr) << "no tooltip over the status line";
    std::wstring text = TextOf(tip);
    for (const std::wstring& part : c.tipHolds)
      EXPECT_NE(text.find(part), std::wstring::npos) << "tooltip: " << text.size() << " chars";
    EXPECT_EQ(text.find(L"Pos:"), std::wstring::npos) << "progress lines are left out";
    EXPECT_LE(std::count(text.begin(), text.end(), L'\n'), 9);
    if (c.input == chinese) ScreenshotWithTip(tip, L"-tooltip");
  }

  // A new run clears the last one's words: nothing to show while it goes.
  ASSERT_TRUE(WriteBytes(scenarioFile, "long:120\n"));
  Click("Command1");
  ASSERT_TRUE(WaitFor([&] { return StartsWith(Status(), kProgress); }, 60000));
  tip = HoverForTooltip(label, 2500);
  EXPECT_TRUE(tip == nullptr || TextOf(tip).empty()) << "old words during a new run";
  Click("Command4");
  EXPECT_TRUE(WatchStatusUntil(kAborted, 30000));
  MoveMouseTo(0, 0);
}

TEST_F(WindowTest, AbortEndsALongRunAndASecondStartIsRefused) {
  Launch(L"long:120");
  ASSERT_NE(form_, nullptr);
  std::wstring input = dir_ + L"\\long.flv";
  ASSERT_TRUE(WriteBytes(input, "FLV"));
  SetPaths(input, input + L".mp3");

  Click("Command1");
  ASSERT_TRUE(WaitFor([&] { return StartsWith(Status(), kProgress); }, 60000))
      << "the run never showed progress";
  ASSERT_EQ(EncoderChildren(pi_.dwProcessId).size(), 1u);

  // Start again while running: no second encoder.
  Click("Command1");
  Sleep(1500);
  EXPECT_EQ(EncoderChildren(pi_.dwProcessId).size(), 1u);
  EXPECT_TRUE(StartsWith(Status(), kProgress));

  Click("Command4");
  EXPECT_TRUE(WatchStatusUntil(kAborted, 30000)) << "the run did not end as aborted";
  EXPECT_TRUE(WaitFor([&] { return EncoderChildren(pi_.dwProcessId).empty(); }, 10000))
      << "the encoder is still running";
}

TEST_F(WindowTest, ClosingDuringARunEndsTheEncoderAndTheProgram) {
  Launch(L"long:120");
  ASSERT_NE(form_, nullptr);
  std::wstring input = dir_ + L"\\long.flv";
  ASSERT_TRUE(WriteBytes(input, "FLV"));
  SetPaths(input, input + L".mp3");

  Click("Command1");
  ASSERT_TRUE(WaitFor([&] { return StartsWith(Status(), kProgress); }, 60000));
  std::vector<DWORD> encoders = EncoderChildren(pi_.dwProcessId);
  ASSERT_EQ(encoders.size(), 1u);

  PostMessageW(form_, WM_CLOSE, 0, 0);
  ASSERT_EQ(WaitForSingleObject(pi_.hProcess, 20000), WAIT_OBJECT_0) << "the program did not exit";
  DWORD code = 1;
  GetExitCodeProcess(pi_.hProcess, &code);
  EXPECT_EQ(code, 0u);

  // The encoder it started is gone too.
  EXPECT_TRUE(WaitFor([&] {
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, encoders[0]);
    if (!h) return true;
    bool ended = WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
    CloseHandle(h);
    return ended;
  }, 10000)) << "the encoder outlived the program";
}

struct DropCase {
  const char* what;
  std::vector<const wchar_t*> names;  // in the scratch folder
  const wchar_t* input;               // what Text1 shows after, or null: untouched
};

TEST_F(WindowTest, DroppedFileIsTakenAsBrowseTakesIt) {
  Launch(L"replay");
  ASSERT_NE(form_, nullptr);
  EXPECT_TRUE(GetWindowLongW(form_, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  ASSERT_TRUE(WriteBytes(dir_ + L"\\视频 a.flv", "FLV"));
  ASSERT_TRUE(WriteBytes(dir_ + L"\\b.flv", "FLV"));
  ASSERT_TRUE(CreateDirectoryW((dir_ + L"\\文件夹").c_str(), nullptr));
  ASSERT_TRUE(WriteBytes(dir_ + L"\\한국 영상.flv", "FLV"));

  const DropCase cases[] = {
      {"one file", {L"视频 a.flv"}, L"视频 a.flv"},
      {"several files: the first", {L"b.flv", L"视频 a.flv"}, L"b.flv"},
      {"a folder", {L"文件夹"}, nullptr},
      {"a folder, then a file", {L"文件夹", L"b.flv"}, L"b.flv"},
      {"a name that is not there", {L"missing.flv"}, nullptr},
      {"a name outside the code page", {L"한국 영상.flv"}, L"한국 영상.flv"},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetPaths(L"before", L"before.mp3");
    std::vector<std::wstring> names;
    for (const wchar_t* name : c.names) names.push_back(dir_ + L"\\" + name);
    Drop(names);
    std::wstring input = c.input ? dir_ + L"\\" + c.input : L"before";
    std::wstring output = c.input ? input + L".mp3" : L"before.mp3";
    EXPECT_EQ(TextOf(Control("Text1")), input);
    EXPECT_EQ(TextOf(Control("Text2")), output);
    if (!g_screenshot.empty() && std::string(c.what) == "one file") {
      std::wstring shot = g_screenshot;
      shot.insert(shot.size() - 4, L"-drop");
      Screenshot(shot);
    }
  }

  // The name the code page lacks is still in the field, whole, and converts.
  Click("Command1");
  EXPECT_TRUE(WatchStatusUntil(kDone, 60000)) << "not converted";
  EXPECT_TRUE(Exists(dir_ + L"\\한국 영상.flv.mp3"));
}

// Names the system's code page lacks: an emoji and Korean, and on a Western
// system the Chinese too, in the file's name, in its folder's and in the
// program's own. Picked with Browse and dropped, they show whole; at Start
// the encoder gets their short forms, which the stand-in opens with the
// byte-character calls, and the output ends at the long name. The window
// never shows a short form.
TEST_F(WindowTest, NamesOutsideTheCodePageArePickedDroppedAndConverted) {
  char codePage[16] = "";
  if (GetEnvironmentVariableA("VORELDA_EXPECT_CODE_PAGE", codePage, sizeof(codePage)) > 0)
    ASSERT_EQ(GetACP(), std::strtoul(codePage, nullptr, 10)) << "not the locale the run asks for";
  const std::wstring home = dir_ + L"\\程序 🎵";
  const std::wstring input = dir_ + L"\\目录 🎵\\歌曲 🎵 한국어.flv";
  ASSERT_TRUE(UnpackInto(home));
  ASSERT_TRUE(CreateDirectoryW((dir_ + L"\\目录 🎵").c_str(), nullptr));
  const std::wstring output = input + L".mp3";
  const std::string video("FLV\x01\x05\0\0\0\x09 video bytes", 22);
  ASSERT_TRUE(WriteBytes(input, video));
  ASSERT_EQ(AnsiBytes(input), "<unencodable>") << "the name must be one the code page lacks";
  const std::wstring args = dir_ + L"\\args.txt";
  SetEnvironmentVariableW(L"VORELDA_FAKE_ARGS", args.c_str());
  ASSERT_TRUE(WriteBytes(home + L"\\fake-scenario.txt", "copy\n"));
  Launch(L"", home);
  SetEnvironmentVariableW(L"VORELDA_FAKE_ARGS", nullptr);
  ASSERT_NE(form_, nullptr);

  // Picked with Browse.
  Click("Command2");
  HWND dialog = WaitForOpenDialog();
  ASSERT_NE(dialog, nullptr) << "no Open dialog";
  SetTextOf(FileNameField(dialog), input);
  PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
  EXPECT_TRUE(WaitFor([&] { return TextOf(Control("Text2")) == output; }, 30000))
      << "output field: " << TextOf(Control("Text2")).size() << " chars";
  EXPECT_EQ(TextOf(Control("Text1")), input);
  EXPECT_TRUE(WaitFor([&] { return !FindTopLevel(pi_.dwProcessId, L"#32770", nullptr); }, 10000));

  // Dropped.
  SetPaths(L"before", L"before.mp3");
  Drop({input});
  EXPECT_EQ(TextOf(Control("Text1")), input);
  EXPECT_EQ(TextOf(Control("Text2")), output);

  // Converted: the stand-in got plain short forms and copied the video
  // through them to the long name.
  Click("Command1");
  ASSERT_TRUE(WatchStatusUntil(kDone, 60000)) << "status: " << seen_.size() << " texts seen";
  EXPECT_TRUE(SawProgress());
  EXPECT_EQ(ReadBytes(output), video);
  const std::string line = ReadBytes(args);
  EXPECT_EQ(line, AnsiBytes(L"\"" + ShortOf(home) + L"\\mencoder.exe\" -oac mp3lame -ovc copy "
                            L"-of rawaudio \"" + ShortOf(input) + L"\"  -o \"" +
                            ShortOf(output) + L"\""));
  EXPECT_TRUE(std::all_of(line.begin(), line.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
  EXPECT_EQ(TextOf(Control("Text1")), input);
  for (const std::wstring& status : seen_)
    EXPECT_EQ(status.find(L'~'), std::wstring::npos) << "a short form on the status line";

  // The encoder's words name the short forms it got; the tooltip names the
  // real ones. The output it never wrote, made empty for its short form, is
  // gone again.
  ASSERT_TRUE(DeleteFileW(output.c_str()));
  ASSERT_TRUE(WriteBytes(home + L"\\fake-scenario.txt", "fail\n"));
  seen_.clear();
  Click("Command1");
  ASSERT_TRUE(WatchStatusUntil(L"转换失败!!! 无法打开输入视频", 60000));
  ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(Control("Command2")) != FALSE; }, 10000));
  EXPECT_FALSE(Exists(output)) << "the empty output made for the run is left behind";
  SetWindowPos(form_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  HWND tip = HoverForTooltip(Control("Label1"), 10000);
  ASSERT_NE(tip, nullptr) << "no tooltip over the status line";
  const std::wstring words = TextOf(tip);
  EXPECT_NE(words.find(L"File not found: '" + input + L"'"), std::wstring::npos)
      << "tooltip: " << words.size() << " chars";
  EXPECT_EQ(words.find(L'~'), std::wstring::npos) << "a short form in the tooltip";
  ScreenshotWithTip(tip, L"-names");
  MoveMouseTo(0, 0);
}

// The same with the project's own encoder, given as the encoder argument,
// and a real video named in VORELDA_REAL_VIDEO (real_encoder.sh sets both).
TEST_F(WindowTest, RealEncoderConvertsANameOutsideTheCodePage) {
  char video[1024] = "";
  DWORD n = GetEnvironmentVariableA("VORELDA_REAL_VIDEO", video, sizeof(video));
  if (n == 0 || n >= sizeof(video)) GTEST_SKIP() << "VORELDA_REAL_VIDEO names no video";
  const std::wstring home = dir_ + L"\\程序 🎵";
  const std::wstring input = dir_ + L"\\目录 🎵\\歌曲 🎵 한국어.flv";
  ASSERT_TRUE(UnpackInto(home));
  ASSERT_TRUE(CreateDirectoryW((dir_ + L"\\目录 🎵").c_str(), nullptr));
  const std::wstring output = input + L".mp3";
  ASSERT_TRUE(CopyFileW(WindowsPath(video).c_str(), input.c_str(), FALSE));
  Launch(L"", home);
  ASSERT_NE(form_, nullptr);

  SetPaths(input, output);
  Click("Command1");
  ASSERT_TRUE(WatchStatusUntil(kDone, 120000))
      << "last status: " << (seen_.empty() ? 0 : seen_.back().size()) << " chars";
  EXPECT_TRUE(SawProgress());
  const std::string mp3 = ReadBytes(output);
  std::printf("the real encoder wrote %u bytes of MP3\n", static_cast<unsigned>(mp3.size()));
  EXPECT_GT(mp3.size(), 10000u) << "five seconds of sound";
  ASSERT_GE(mp3.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(mp3[0]), 0xFF) << "an MP3 frame first";
  EXPECT_EQ(static_cast<unsigned char>(mp3[1]) & 0xE0, 0xE0);
  EXPECT_EQ(TextOf(Control("Text1")), input);
}

TEST_F(WindowTest, DropDuringARunIsIgnored) {
  Launch(L"long:120");
  ASSERT_NE(form_, nullptr);
  std::wstring input = dir_ + L"\\long.flv";
  std::wstring other = dir_ + L"\\other.flv";
  ASSERT_TRUE(WriteBytes(input, "FLV"));
  ASSERT_TRUE(WriteBytes(other, "FLV"));
  SetPaths(input, input + L".mp3");

  Click("Command1");
  ASSERT_TRUE(WaitFor([&] { return StartsWith(Status(), kProgress); }, 60000))
      << "the run never showed progress";
  Drop({other});
  EXPECT_EQ(TextOf(Control("Text1")), input);
  EXPECT_EQ(TextOf(Control("Text2")), input + L".mp3");
  EXPECT_EQ(EncoderChildren(pi_.dwProcessId).size(), 1u) << "the run goes on";

  Click("Command4");
  EXPECT_TRUE(WatchStatusUntil(kAborted, 30000));
  // Once the run is over, drops are taken again.
  Drop({other});
  EXPECT_EQ(TextOf(Control("Text1")), other);
}

TEST_F(WindowTest, DropWhileTheOpenDialogIsUpIsIgnored) {
  Launch(L"replay");
  ASSERT_NE(form_, nullptr);
  std::wstring video = dir_ + L"\\a.flv";
  ASSERT_TRUE(WriteBytes(video, "FLV"));
  SetPaths(L"before", L"before.mp3");

  // Browse fills the fields once its dialog returns: a drop in between
  // would be overwritten at once.
  Click("Command2");
  HWND dialog = WaitForOpenDialog();
  ASSERT_NE(dialog, nullptr) << "no Open dialog";
  Drop({video});
  EXPECT_EQ(TextOf(Control("Text1")), L"before");
  PostMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
  EXPECT_TRUE(WaitFor([&] { return TextOf(Control("Text2")) == L".mp3"; }, 30000));
  EXPECT_TRUE(WaitFor([&] { return !FindTopLevel(pi_.dwProcessId, L"#32770", nullptr); }, 10000));

  Drop({video});
  EXPECT_EQ(TextOf(Control("Text1")), video);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc > 1) g_vorelda = WindowsPath(argv[1]);
  if (argc > 2) g_encoder = WindowsPath(argv[2]);
  if (argc > 3) g_screenshot = WindowsPath(argv[3]);
  return RUN_ALL_TESTS();
}
