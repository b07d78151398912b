// Videos from outside the window: on the program's command line (a drop on
// the exe, Open with, Send to) and several at once, converted as a queue.
#include "window_fixture.h"

#include "window/layout_win32.h"

namespace vorelda::windowtest {
namespace {

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// A window started with files: its fields and status line no longer hold
// the texts they are found by at the start, so they are taken by their IDs.
class CommandLineTest : public WindowTest {
 protected:
  void LaunchWith(const wchar_t* scenario, const std::wstring& args) {
    Launch(scenario, L"", args);
    if (!form_) return;
    const std::pair<const char*, int> ids[] = {
        {"Text1", kIdText1},       {"Text2", kIdText2},       {"Label1", kIdLabel1},
        {"Command1", kIdCommand1}, {"Command2", kIdCommand2}, {"Command4", kIdCommand4}};
    for (const auto& [name, id] : ids) controls_[name] = GetDlgItem(form_, id);
  }
};

TEST_F(CommandLineTest, FileFillsTheFieldsWhateverItsName) {
  // Chinese and an emoji: the name arrives whole from the wide command line.
  const std::wstring video = dir_ + L"\\视频 🎵 片.flv";
  ASSERT_TRUE(WriteBytes(video, "FLV"));
  LaunchWith(L"replay", Quoted(video));
  ASSERT_NE(form_, nullptr);
  EXPECT_EQ(TextOf(Control("Text1")), video);
  EXPECT_EQ(TextOf(Control("Text2")), video + L".mp3");
  EXPECT_EQ(Status(), L"设置输入视频和输出路径后点击开始") << "the user still clicks Start";

  Click("Command1");
  EXPECT_TRUE(WatchStatusUntil(kDone, 60000));
  EXPECT_TRUE(Exists(video + L".mp3"));
}

TEST_F(CommandLineTest, SeveralFilesAreConvertedOneAfterAnotherAndSummedUp) {
  const std::vector<std::wstring> videos = {dir_ + L"\\一 🎵.flv", dir_ + L"\\b.flv",
                                            dir_ + L"\\缺少的 🎵.flv", dir_ + L"\\c.flv"};
  std::wstring args;
  for (const std::wstring& v : videos) {
    if (v.find(L"缺少") == std::wstring::npos) ASSERT_TRUE(WriteBytes(v, "FLV"));
    args += Quoted(v) + L" ";
  }
  // The missing one the encoder cannot open, and says so.
  LaunchWith(L"input:long:3", args);
  ASSERT_NE(form_, nullptr);
  EXPECT_EQ(TextOf(Control("Text1")), videos[0]);
  EXPECT_EQ(TextOf(Control("Text2")), videos[0] + L".mp3");
  EXPECT_EQ(Status(), L"已选4个视频, 点击开始转换");
  if (!g_screenshot.empty()) {
    std::wstring shot = g_screenshot;
    shot.insert(shot.size() - 4, L"-queue-chosen");
    Screenshot(shot);
  }

  Click("Command1");
  ASSERT_TRUE(WaitFor([&] { return StartsWith(Status(), L"第 2/4 个 正在转换, 已转换"); }, 60000))
      << "status: " << Status().size();
  EXPECT_EQ(TextOf(Control("Text1")), videos[1]) << "the field shows the one running";
  if (!g_screenshot.empty()) {
    std::wstring shot = g_screenshot;
    shot.insert(shot.size() - 4, L"-queue-running");
    Screenshot(shot);
  }

  const std::wstring summary = L"转换结束!!! 完成3个, 失败1个";
  ASSERT_TRUE(WatchStatusUntil(summary, 90000)) << "status: " << Status().size();
  for (const std::wstring& v : videos)
    EXPECT_EQ(Exists(v + L".mp3"), v.find(L"缺少") == std::wstring::npos);

  // The tooltip lists every file with its ending, the failed one first.
  HWND tip = HoverForTooltip(Control("Label1"), 10000);
  ASSERT_NE(tip, nullptr) << "no tooltip over the status line";
  const std::wstring text = TextOf(tip);
  EXPECT_TRUE(StartsWith(text, L"转换失败!!! 无法打开输入视频  " + videos[2])) << text.size();
  for (size_t i : {0u, 1u, 3u})
    EXPECT_NE(text.find(L"转换完成!!!  " + videos[i]), std::wstring::npos) << i;
  ScreenshotWithTip(tip, L"-queue-summary");
  MoveMouseTo(0, 0);
}

TEST_F(WindowTest, OpenDialogTakesSeveralFiles) {
  Launch(L"replay");
  ASSERT_NE(form_, nullptr);
  ASSERT_TRUE(WriteBytes(dir_ + L"\\甲.flv", "FLV"));
  ASSERT_TRUE(WriteBytes(dir_ + L"\\乙 🎵.flv", "FLV"));

  Click("Command2");
  HWND dialog = WaitForOpenDialog();
  ASSERT_NE(dialog, nullptr) << "no Open dialog";
  HWND name = FileNameField(dialog);
  ASSERT_NE(name, nullptr);
  SetTextOf(name, L"\"甲.flv\" \"乙 🎵.flv\"");  // in the folder it opens in
  PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);

  EXPECT_TRUE(WaitFor([&] { return Status() == L"已选2个视频, 点击开始转换"; }, 30000))
      << Status().size();
  EXPECT_EQ(_wcsicmp(TextOf(Control("Text1")).c_str(), (dir_ + L"\\甲.flv").c_str()), 0);
  Click("Command1");
  EXPECT_TRUE(WatchStatusUntil(L"转换完成!!! 共2个视频", 60000));
  EXPECT_TRUE(Exists(dir_ + L"\\甲.flv.mp3"));
  EXPECT_TRUE(Exists(dir_ + L"\\乙 🎵.flv.mp3"));
}

}  // namespace
}  // namespace vorelda::windowtest
