// The Windows program driven from outside, as a user would: a test starts
// vorelda.exe in a folder of its own with the stand-in encoder beside it as
// mencoder.exe, finds the window and its controls by class, text and place,
// clicks and types through window messages and reads the results back.
// This header holds that set-up, shared by the window_*_test.cpp files.
#pragma once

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
#include "mp3/mp3files.h"
#include "mp3/mp3length.h"
#include "window/controller.h"
#include "system/text_win32.h"
#include "window/font_win32.h"

namespace vorelda::windowtest {

inline std::wstring g_vorelda;
inline std::wstring g_encoder;
inline std::wstring g_screenshot;

inline std::wstring WindowsPath(const char* arg) {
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
inline bool WaitFor(const std::function<bool()>& done, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    if (done()) return true;
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(10);
  }
}

// Text of a window of another process. WM_GETTEXT works for edits too,
// where GetWindowTextW does not cross the process boundary.
inline std::wstring TextOf(HWND hwnd) {
  wchar_t buffer[1024];
  buffer[0] = L'\0';
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer),
                           SMTO_ABORTIFHUNG, 5000, &result))
    return L"<no answer>";
  buffer[1023] = L'\0';
  return buffer;
}

inline void SetTextOf(HWND hwnd, const std::wstring& text) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                      SMTO_ABORTIFHUNG, 5000, &result);
}

inline std::wstring ClassOf(HWND hwnd) {
  wchar_t cls[64];
  cls[0] = L'\0';
  GetClassNameW(hwnd, cls, 64);
  return cls;
}

inline bool StartsWith(const std::wstring& text, const std::wstring& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The processes named mencoder.exe whose parent is the given process.
inline std::vector<DWORD> EncoderChildren(DWORD parent) {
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

inline void EndProcess(DWORD pid) {
  HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
  if (!h) return;
  TerminateProcess(h, 1);
  WaitForSingleObject(h, 5000);
  CloseHandle(h);
}

// Pixels of a stretch of the screen, 32 bits each, top row first.
inline std::vector<DWORD> Capture(const RECT& r) {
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

inline bool SaveBmp(const std::wstring& path, const RECT& r) {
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

inline int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi;
}

inline int Px(int twips) { return MulDiv(twips, ScreenDpi(), 1440); }

// The pixel most of a capture shows: the background behind a text.
inline DWORD Background(const std::vector<DWORD>& pixels) {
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
inline void MoveMouseTo(int x, int y) {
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

inline const Expected kTable[] = {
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

inline BOOL CALLBACK CollectChild(HWND hwnd, LPARAM param) {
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

inline bool Near(int a, int b) { return std::abs(a - b) <= 2; }

struct TopLevelQuery {
  DWORD pid;
  const wchar_t* cls;    // or null for any class
  const wchar_t* title;  // or null for any title
  HWND found;
};

inline BOOL CALLBACK MatchTopLevel(HWND hwnd, LPARAM param) {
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

inline HWND FindTopLevel(DWORD pid, const wchar_t* cls, const wchar_t* title) {
  TopLevelQuery q{pid, cls, title, nullptr};
  EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&q));
  return q.found;
}

inline bool DeleteTree(const std::wstring& dir) {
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

inline bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  fclose(f);
  return ok;
}

// The whole file, or "<missing>".
inline std::string ReadBytes(const std::wstring& path) {
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return "<missing>";
  std::string bytes;
  char buffer[4096];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.append(buffer, got);
  fclose(f);
  return bytes;
}

inline bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The text in UTF-8.
inline std::string Utf8Bytes(const std::wstring& text) { return Narrow(text); }

// The text in the system's ANSI code page, as a program of the byte
// functions sees it; "<unencodable>" where the code page lacks a character.
inline std::string AnsiBytes(const std::wstring& text) {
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
inline const unsigned char kRecordedMp3[] = {
#include "recorded_mp3.inc"
};

inline const wchar_t kReady[] = L"设置输入视频和输出路径后点击开始";
inline const wchar_t kDone[] = L"转换完成!!!";
inline const wchar_t kAborted[] = L"转换中止!!!";
inline const wchar_t kProgress[] = L"正在转换, 已转换";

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
  // holds it and the encoder, with `args` after its name on its command
  // line; the stand-in encoder it runs inherits the environment set here.
  void Launch(const wchar_t* scenario, const std::wstring& home = L"",
              const std::wstring& args = L"") {
    SetEnvironmentVariableW(L"VORELDA_FAKE_SCENARIO", scenario);
    std::wstring exe = (home.empty() ? dir_ : home) + L"\\vorelda.exe";
    std::wstring cmd = L"\"" + exe + L"\"";
    if (!args.empty()) cmd += L" " + args;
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

  // Ticks or clears clip mode and fills its start and length fields.
  void SetClip(bool on, const std::wstring& start, const std::wstring& length) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(Control("Check1"), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0,
                        SMTO_NORMAL, 10000, &result);
    SetTextOf(Control("Text3"), start);
    SetTextOf(Control("Text4"), length);
  }

  // Watches the status line until it shows `last` (and `also` holds, when
  // given); every text seen on the way is kept.
  bool WatchStatusUntil(const std::wstring& last, DWORD timeoutMs,
                        const std::function<bool()>& also = {}) {
    return WaitFor([&] {
      std::wstring s = Status();
      if (seen_.empty() || seen_.back() != s) seen_.push_back(s);
      return s == last && (!also || also());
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


}  // namespace vorelda::windowtest
