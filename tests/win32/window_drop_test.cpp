// Files dropped on the Windows window: taken as Browse takes them, ignored
// during a run or while the Open dialog is up.
#include "window_fixture.h"

namespace vorelda::windowtest {
namespace {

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
}  // namespace vorelda::windowtest
