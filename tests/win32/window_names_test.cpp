// The Windows window with names its code page lacks: picked, dropped and
// converted by their short forms, with the stand-in and the real encoder.
#include "window_fixture.h"

namespace vorelda::windowtest {
namespace {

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

}  // namespace
}  // namespace vorelda::windowtest
