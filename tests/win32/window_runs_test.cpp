// The Windows window's runs: Browse, Start to the end, the endings and their
// tooltip, Abort, and closing the window during a dialog or a run.
#include "window_fixture.h"

namespace vorelda::windowtest {
namespace {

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
      {"opus", dir_ + L"\\in.flv", L"转换失败!!! 不支持的音轨: Opus",
       {L"Cannot find codec for audio format 0x7375704F."}},
      {"cutend", dir_ + L"\\in.flv", L"转换失败!!! 文件不完整, 缺少索引",
       {L"moov atom not found"}},
      {"cutfront", dir_ + L"\\in.flv", L"转换完成!!! 视频不完整, 读出11.4秒",
       {L"输入文件不完整", L"partial file"}},
      {"change", dir_ + L"\\in.flv", L"转换失败!!! 音频格式中途改变, 后段有误",
       {L"Audio format change detected!"}},
      // Debian's encoder on sound alone: the reason blames that encoder.
      {"soundonly", dir_ + L"\\in.flv", L"转换失败!!! 没有视频流, 此编码器不支持",
       {L"Vorelda自带的mencoder", L"Video stream is mandatory!"}},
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
    const std::string name = c.scenario;
    if (name == "opus" || name == "cutend" || name == "cutfront" || name == "change" ||
        name == "soundonly")
      ScreenshotWithTip(tip, L"-" + std::wstring(name.begin(), name.end()));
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

}  // namespace
}  // namespace vorelda::windowtest
