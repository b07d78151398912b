// The Windows window with names its code page lacks: picked, dropped and
// converted under their own names, with the stand-in and the real encoder.
#include "window_fixture.h"

namespace vorelda::windowtest {
namespace {

// Names the system's code page lacks: an emoji and Korean, and on a Western
// system the Chinese too, in the file's name, in its folder's and in the
// program's own, all with blanks. Picked with Browse and dropped, they show
// whole; at Start the encoder's wide command line carries them whole, as
// the stand-in records it, and it opens them as they are. Nothing is made
// before the run.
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

  // Converted: the stand-in got the long names and copied the video through
  // them, whole and as a clip.
  for (const std::wstring clip : {L"", L" -ss 1 -endpos 2 "}) {
    ASSERT_TRUE(DeleteFileW(output.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND);
    DeleteFileW(args.c_str());
    if (!clip.empty()) SetClip(true, L"1", L"2");
    seen_.clear();
    Click("Command1");
    // The run before ended on the same status: this one has ended once the
    // stand-in has recorded its command line and the status is back.
    ASSERT_TRUE(WatchStatusUntil(kDone, 60000, [&] { return Exists(args); }))
        << "status: " << seen_.size() << " texts seen";
    EXPECT_TRUE(SawProgress());
    EXPECT_EQ(ReadBytes(output), video);
    EXPECT_EQ(ReadBytes(args),
              Utf8Bytes(L"\"" + home + L"\\mencoder.exe\" -oac mp3lame -ovc copy -of rawaudio " +
                        clip + L"\"" + input + L"\"  -o \"" + output + L"\""));
    EXPECT_EQ(TextOf(Control("Text1")), input);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(Control("Command2")) != FALSE; }, 10000));
  }
  SetClip(false, L"1", L"60");

  // The encoder's words name the paths it got, in UTF-8: the tooltip shows
  // them whole. Nothing was made for the run beforehand, so a run that
  // fails at its input leaves no output.
  ASSERT_TRUE(DeleteFileW(output.c_str()));
  ASSERT_TRUE(WriteBytes(home + L"\\fake-scenario.txt", "fail\n"));
  seen_.clear();
  Click("Command1");
  ASSERT_TRUE(WatchStatusUntil(L"转换失败!!! 无法打开输入视频", 60000));
  ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(Control("Command2")) != FALSE; }, 10000));
  EXPECT_FALSE(Exists(output)) << "an output was made for the run";
  SetWindowPos(form_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  HWND tip = HoverForTooltip(Control("Label1"), 10000);
  ASSERT_NE(tip, nullptr) << "no tooltip over the status line";
  const std::wstring words = TextOf(tip);
  EXPECT_NE(words.find(L"File not found: '" + input + L"'"), std::wstring::npos)
      << "tooltip: " << words.size() << " chars";
  ScreenshotWithTip(tip, L"-names");
  MoveMouseTo(0, 0);
}

// The same with the project's own encoder, given as the encoder argument,
// and a real video of 5 s named in VORELDA_REAL_VIDEO (real_encoder.sh sets
// both): the encoder reads its wide command line and converts the video
// under its long name, whole and as a clip; a missing one it names in its
// words, which the tooltip shows whole.
TEST_F(WindowTest, RealEncoderConvertsANameOutsideTheCodePage) {
  char video[1024] = "";
  DWORD n = GetEnvironmentVariableA("VORELDA_REAL_VIDEO", video, sizeof(video));
  if (n == 0 || n >= sizeof(video)) GTEST_SKIP() << "VORELDA_REAL_VIDEO names no video";
  const std::wstring home = dir_ + L"\\程序 🎵";
  const std::wstring folder = dir_ + L"\\목록 🎵 폴더";
  const std::wstring input = folder + L"\\歌曲 🎵 한국어.flv";
  ASSERT_TRUE(UnpackInto(home));
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::wstring output = input + L".mp3";
  ASSERT_TRUE(CopyFileW(WindowsPath(video).c_str(), input.c_str(), FALSE));
  Launch(L"", home);
  ASSERT_NE(form_, nullptr);

  const struct {
    const char* what;
    bool clip;
    double seconds;
  } runs[] = {{"whole", false, 5.0}, {"clip of 3 s from second 1", true, 3.0}};
  for (const auto& run : runs) {
    SCOPED_TRACE(run.what);
    DeleteFileW(output.c_str());
    SetClip(run.clip, L"1", L"3");
    SetPaths(input, output);
    seen_.clear();
    Click("Command1");
    // The run before ended on the same status: this one has ended once the
    // status is back and the new output is there.
    ASSERT_TRUE(WatchStatusUntil(kDone, 120000, [&] { return Exists(output); }))
        << "last status: " << (seen_.empty() ? 0 : seen_.back().size()) << " chars";
    EXPECT_TRUE(SawProgress());
    const std::string mp3 = ReadBytes(output);
    ASSERT_GE(mp3.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(mp3[0]), 0xFF) << "an MP3 frame first";
    EXPECT_EQ(static_cast<unsigned char>(mp3[1]) & 0xE0, 0xE0);
    // Its length, from its frames (the Info header frame among them).
    const Mp3Length length = MeasureMp3(*NewMp3Files(), Utf8Bytes(output));
    std::printf("%s: the real encoder wrote %u bytes, %.3f s of MP3\n", run.what,
                static_cast<unsigned>(mp3.size()), length.Seconds());
    EXPECT_NEAR(length.Seconds(), run.seconds, 0.15);
    EXPECT_EQ(TextOf(Control("Text1")), input);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(Control("Command2")) != FALSE; }, 10000));
  }

  SetClip(false, L"1", L"60");
  const std::wstring missing = folder + L"\\없는 🎵 视频.flv";
  SetPaths(missing, missing + L".mp3");
  seen_.clear();
  Click("Command1");
  ASSERT_TRUE(WatchStatusUntil(L"转换失败!!! 无法打开输入视频", 120000));
  ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(Control("Command2")) != FALSE; }, 10000));
  EXPECT_FALSE(Exists(missing + L".mp3"));
  SetWindowPos(form_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  HWND tip = HoverForTooltip(Control("Label1"), 10000);
  ASSERT_NE(tip, nullptr) << "no tooltip over the status line";
  const std::wstring words = TextOf(tip);
  std::printf("tooltip: %s\n", Utf8Bytes(words).c_str());
  EXPECT_NE(words.find(missing), std::wstring::npos) << "the encoder's words name the video";
  MoveMouseTo(0, 0);
}

}  // namespace
}  // namespace vorelda::windowtest
