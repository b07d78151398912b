// Drives the real common dialogs: a watcher thread finds the dialog window
// of this process, writes down what it shows, types a name and presses a
// button, while the test thread waits in CmdDlg.
#include "system/cmddlg.h"

#include <windows.h>
#include <dlgs.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "system/text_win32.h"

namespace vorelda {
namespace {

const std::string kCancelled(1, '\0');

struct Seen {
  bool found = false;
  bool closed = false;  // the dialog went away after the button press
  std::wstring title;
  std::wstring okText;
  std::wstring fileNameField;
  std::vector<std::wstring> types;
  int typeSelected = -1;
};

enum class Press { kOk, kCancel };

struct FindData {
  DWORD pid;
  HWND found;
};

BOOL CALLBACK FindDialogProc(HWND hwnd, LPARAM lParam) {
  auto* data = reinterpret_cast<FindData*>(lParam);
  wchar_t cls[32] = {};
  GetClassNameW(hwnd, cls, 32);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == data->pid && IsWindowVisible(hwnd) && wcscmp(cls, L"#32770") == 0) {
    data->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

HWND FindDialog() {
  FindData data = {GetCurrentProcessId(), nullptr};
  EnumWindows(FindDialogProc, reinterpret_cast<LPARAM>(&data));
  return data.found;
}

std::wstring TextOf(HWND hwnd) {
  if (hwnd == nullptr) return {};
  wchar_t buffer[1024] = {};
  SendMessageW(hwnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer));
  return buffer;
}

// The file name field: an edit in one layout, a combo box with an edit in
// the other.
HWND FileNameField(HWND dialog) {
  HWND field = GetDlgItem(dialog, edt1);
  return field != nullptr ? field : GetDlgItem(dialog, cmb13);
}

// Watches for the dialog for up to a minute from its own thread.
class DialogDriver {
 public:
  DialogDriver(Press press, std::wstring typeIn = std::wstring())
      : press_(press), typeIn_(std::move(typeIn)), thread_([this] { Run(); }) {}
  ~DialogDriver() { Finish(); }

  const Seen& Finish() {
    if (thread_.joinable()) thread_.join();
    return seen_;
  }

 private:
  void Run() {
    HWND dialog = nullptr;
    for (int i = 0; i < 1200 && dialog == nullptr; ++i) {
      dialog = FindDialog();
      if (dialog == nullptr) Sleep(50);
    }
    if (dialog == nullptr) return;
    Sleep(300);  // let the dialog finish filling its lists
    seen_.found = true;
    seen_.title = TextOf(dialog);
    seen_.okText = TextOf(GetDlgItem(dialog, IDOK));
    HWND field = FileNameField(dialog);
    seen_.fileNameField = TextOf(field);
    HWND types = GetDlgItem(dialog, cmb1);
    int count = types != nullptr ? static_cast<int>(SendMessageW(types, CB_GETCOUNT, 0, 0)) : 0;
    for (int i = 0; i < count; ++i) {
      wchar_t item[256] = {};
      if (SendMessageW(types, CB_GETLBTEXTLEN, i, 0) < 256) {
        SendMessageW(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
      }
      seen_.types.push_back(item);
    }
    if (types != nullptr) seen_.typeSelected = static_cast<int>(SendMessageW(types, CB_GETCURSEL, 0, 0));

    if (press_ == Press::kOk && !typeIn_.empty()) {
      SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typeIn_.c_str()));
    }
    int button = press_ == Press::kOk ? IDOK : IDCANCEL;
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
    for (int i = 0; i < 400 && IsWindow(dialog); ++i) Sleep(50);
    seen_.closed = !IsWindow(dialog);
    if (!seen_.closed) {  // the press did not end it: cancel so the test ends
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
    }
  }

  Press press_;
  std::wstring typeIn_;
  Seen seen_;
  std::thread thread_;
};

class CmdDlgWin32Test : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH] = {};
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
    folder_ = std::wstring(temp) + L"vorelda_cmddlg_" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr) ||
                GetLastError() == ERROR_ALREADY_EXISTS);
    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    savedCurrent_ = current;
  }

  void TearDown() override {
    SetCurrentDirectoryW(savedCurrent_.c_str());
    for (const std::wstring& file : files_) DeleteFileW(file.c_str());
    RemoveDirectoryW(folder_.c_str());
  }

  std::wstring MakeFile(const std::wstring& name) {
    std::wstring path = folder_ + L"\\" + name;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    files_.push_back(path);
    return path;
  }

  std::string Folder() const { return Narrow(folder_); }

  std::wstring folder_;
  std::wstring savedCurrent_;
  std::vector<std::wstring> files_;
};

TEST_F(CmdDlgWin32Test, OpenReturnsTheChosenPath) {
  // Names the system's code page lacks (an emoji, Korean) come back whole.
  for (const wchar_t* name : {L"视频片段.flv", L"歌曲 🎵 한국어.flv"}) {
    std::wstring path = MakeFile(name);
    DialogDriver driver(Press::kOk, name);
    std::string result = CmdDlg(-1, std::nullopt, std::nullopt, 1, 0, Folder(), std::nullopt, 0);
    const Seen& seen = driver.Finish();
    ASSERT_TRUE(seen.found);
    EXPECT_TRUE(seen.closed);
    EXPECT_EQ(result, Narrow(path));
  }
}

TEST_F(CmdDlgWin32Test, AbsentOrEmptyFolderMeansTheCurrentDirectory) {
  std::wstring path = MakeFile(L"clip.flv");
  ASSERT_TRUE(SetCurrentDirectoryW(folder_.c_str()));
  for (const std::optional<std::string>& dir :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    DialogDriver driver(Press::kOk, L"clip.flv");
    std::string result = CmdDlg(-1, std::nullopt, std::nullopt, 1, 0, dir, std::nullopt, 0);
    ASSERT_TRUE(driver.Finish().found);
    EXPECT_EQ(result, Narrow(path)) << (dir ? "empty" : "absent");
  }
}

TEST_F(CmdDlgWin32Test, CancelReturnsOneNulCharacter) {
  for (int16_t type : {int16_t{-1}, int16_t{0}}) {
    DialogDriver driver(Press::kCancel);
    std::string result = CmdDlg(type, std::nullopt, std::nullopt, 1, 0, Folder(), "a.flv", 0);
    ASSERT_TRUE(driver.Finish().found) << "type " << type;
    EXPECT_EQ(result, kCancelled) << "type " << type;
  }
}

TEST_F(CmdDlgWin32Test, NonzeroTypeOpensAndZeroSaves) {
  // Without a title of their own the dialogs show the system's, which names
  // the kind of dialog, as does the text of the OK button.
  Seen seen[3];
  const int16_t types[3] = {-1, 1, 0};
  for (int i = 0; i < 3; ++i) {
    DialogDriver driver(Press::kCancel);
    CmdDlg(types[i], std::nullopt, std::nullopt, 1, 0, Folder(), std::nullopt, 0);
    seen[i] = driver.Finish();
    ASSERT_TRUE(seen[i].found) << "type " << types[i];
    EXPECT_FALSE(seen[i].title.empty()) << "type " << types[i];
  }
  EXPECT_EQ(seen[0].title, seen[1].title);
  EXPECT_EQ(seen[0].okText, seen[1].okText);
  EXPECT_NE(seen[0].title, seen[2].title);
  EXPECT_NE(seen[0].okText, seen[2].okText);
}

TEST_F(CmdDlgWin32Test, SaveReturnsATypedName) {
  DialogDriver driver(Press::kOk, L"新文件.mp3");
  std::string result = CmdDlg(0, "保存为", std::nullopt, 1, 0, Folder(), std::nullopt, 0);
  const Seen& seen = driver.Finish();
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.title, L"保存为");
  EXPECT_EQ(result, Narrow(folder_ + L"\\新文件.mp3"));
}

TEST_F(CmdDlgWin32Test, TitleAndFiltersReachTheDialog) {
  struct Case {
    std::optional<std::string> filter;
    int32_t index;
    std::vector<std::wstring> types;
    int selected;
  };
  const std::vector<std::wstring> both = {L"视频", L"全部"};
  const Case cases[] = {
      {std::string("视频|*.avi;*.flv|全部|*.*|"), 1, both, 0},
      {std::string("视频|*.avi;*.flv|全部|*.*|"), 2, both, 1},
      {std::string("Videos|*.avi"), 1, {L"Videos"}, 0},  // no final bar
      // In code page 936 the second byte of 東 has the value of "|": only the
      // bars of the text separate.
      {std::string("東西|*.avi|全部|*.*|"), 1, {L"東西", L"全部"}, 0},
      {std::nullopt, 1, {}, -1},
      {std::string(""), 1, {}, -1},
  };
  for (const Case& c : cases) {
    DialogDriver driver(Press::kCancel);
    CmdDlg(-1, "选择视频", c.filter, c.index, 0, Folder(), std::nullopt, 0);
    const Seen& seen = driver.Finish();
    std::string label = c.filter ? "filter \"" + *c.filter + "\"" : "no filter";
    ASSERT_TRUE(seen.found) << label;
    EXPECT_EQ(seen.title, L"选择视频") << label;
    EXPECT_EQ(seen.types, c.types) << label;
    if (!c.types.empty()) EXPECT_EQ(seen.typeSelected, c.selected) << label;
  }
}

TEST_F(CmdDlgWin32Test, FileNameIsCutTo255Characters) {
  // The record hands over at most 255 characters of the name; the dialog
  // itself keeps nMaxFile - 1 = 254 of them, leaving room for its
  // terminator.
  struct Case {
    std::wstring name;
    std::wstring shown;
  };
  const Case cases[] = {
      {L"short.flv", L"short.flv"},
      {L"歌曲 🎵 한국어.flv", L"歌曲 🎵 한국어.flv"},
      {std::wstring(300, L'a'), std::wstring(254, L'a')},
      {std::wstring(300, L'视'), std::wstring(254, L'视')},
      {L"a" + std::wstring(300, L'视'), L"a" + std::wstring(253, L'视')},
  };
  for (const Case& c : cases) {
    DialogDriver driver(Press::kCancel);
    CmdDlg(0, std::nullopt, std::nullopt, 1, 0, Folder(), Narrow(c.name), 0);
    const Seen& seen = driver.Finish();
    ASSERT_TRUE(seen.found) << "length " << c.name.size();
    EXPECT_EQ(seen.fileNameField, c.shown) << "length " << c.name.size();
  }
}

TEST_F(CmdDlgWin32Test, MultipleChoiceReturnsTheFolderAndEachName) {
  // Explorer's list separates the names by NULs: blanks, semicolons, commas,
  // apostrophes, brackets and names the code page lacks come back as they are.
  const std::vector<std::wstring> names = {L"a b.flv", L"c;d,e.flv", L"(1) 'x' [y].m4a",
                                           L"歌曲 🎵 한국어.flac"};
  for (const std::wstring& name : names) MakeFile(name);
  const int32_t several = kDlgAllowMultiSelect | kDlgExplorer;
  struct Case {
    const char* what;
    std::vector<std::wstring> chosen;
  };
  const Case cases[] = {
      {"several", names},
      {"one: its path alone", {names[0]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::wstring typed;
    for (const std::wstring& name : c.chosen) typed += (typed.empty() ? L"\"" : L" \"") + name + L"\"";
    DialogDriver driver(Press::kOk, typed);
    std::string result = CmdDlg(-1, std::nullopt, std::nullopt, 1, several, Folder(), std::nullopt, 0);
    const Seen& seen = driver.Finish();
    ASSERT_TRUE(seen.found);
    EXPECT_TRUE(seen.closed);
    std::string expected;
    if (c.chosen.size() == 1) {
      expected = Narrow(folder_ + L"\\" + c.chosen[0]);
    } else {
      expected = Folder() + '\0';
      for (const std::wstring& name : c.chosen) expected += Narrow(name) + '\0';
    }
    EXPECT_EQ(result, expected);
  }
}

}  // namespace
}  // namespace vorelda
