// The Windows program with the encoder its zip ships, under Wine in the
// Chinese locale: real videos with Chinese names and with Korean and emoji
// ones the code page lacks, a file of sound alone, clips, the endings a
// person meets (a text file, a missing input, a read-only folder, a video
// without sound, a disk that fills up), runs cut short by Abort, by closing
// the window and by ending the program from outside, damaged videos that
// once crashed the encoder or kept it spinning, and the zip unpacked and
// used as it is.
//
// Arguments: vorelda.exe, the encoder (mencoder.exe), the folder that
// realencoder_media.sh set up, and the folder the zip was unpacked into.
// The MP3s whose length counts are left in the media folder's out\ (and
// beside the Korean video), where the script checks them with ffprobe.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "reliability_app.h"

namespace {

using namespace vorelda::reliability;

std::wstring g_media;     // the set-up folder, as a Windows path
std::wstring g_unpacked;  // the zip's contents

std::wstring Media(const wchar_t* name) { return g_media + L"\\media\\" + name; }
std::wstring Out(const wchar_t* name) { return g_media + L"\\out\\" + name; }

const wchar_t kChineseVideo[] = L"视频 测试.flv";  // 20 s
const wchar_t kLongVideo[] = L"long.flv";          // 10 minutes
// The damaged video the window runs (tests/media/damaged).
const wchar_t kDamagedForTheWindow[] = L"mkv-hang-read_trackentry.mkv";

// The highest percentage among the progress texts seen, or -1.
int HighestProgress(const std::vector<std::wstring>& seen) {
  std::vector<int> percents = ProgressPercents(seen);
  return percents.empty() ? -1 : *std::max_element(percents.begin(), percents.end());
}

// Progress never goes back within one run.
bool Rising(const std::vector<std::wstring>& seen) {
  std::vector<int> percents = ProgressPercents(seen);
  return std::is_sorted(percents.begin(), percents.end());
}

class RealEncoder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(g_programs.real.empty() || g_media.empty())
        << "usage: realencoder_test vorelda.exe mencoder.exe MEDIA UNPACKED";
    app_.Use(Encoder::Real, "");
    ASSERT_TRUE(app_.Launch()) << "the window did not come up";
  }

  void TearDown() override {
    app_.Close();
    std::vector<DWORD> left;
    for (const ProcessInfo& p : Encoders())
      if (Alive(p.pid)) left.push_back(p.pid);
    for (DWORD pid : left) EndProcess(pid, 1);
    EXPECT_TRUE(left.empty()) << left.size() << " encoders left behind";
  }

  // Starts a run and watches it to its final status.
  std::wstring Run(const std::wstring& input, const std::wstring& output) {
    app_.SetPaths(input, output);
    app_.PostStart();
    EXPECT_TRUE(app_.WatchUntilFinal(180000)) << "the run did not end";
    return app_.Status();
  }

  // Starts the 10-minute video and returns once it shows progress, with the
  // encoder it runs.
  DWORD StartLongRun() {
    app_.SetPaths(Media(kLongVideo), app_.File(L"long.mp3"));
    app_.PostStart();
    EXPECT_TRUE(app_.WatchUntil(kProgress, 60000)) << "no progress";
    Sleep(500);
    std::vector<DWORD> own = app_.OwnEncoders();
    EXPECT_EQ(own.size(), 1u);
    return own.empty() ? 0 : own[0];
  }

  App app_;
};

TEST_F(RealEncoder, WholeVideoWithAChineseName) {
  EXPECT_EQ(Run(Media(kChineseVideo), Out(L"whole.mp3")), kDone);
  EXPECT_TRUE(Rising(app_.Seen()));
  EXPECT_TRUE(Exists(Out(L"whole.mp3")));
}

// A name the code page lacks (Korean, an emoji) in a folder whose name has
// them and blanks: the encoder gets it whole in its wide command line and
// converts it, whole and as a clip, each MP3 beside the video under a name
// of the same kind (the media script checks their lengths).
TEST_F(RealEncoder, NameOutsideTheCodePageInAFolderWithBlanks) {
  const std::wstring folder = Media(L"목록 🎵 폴더");
  const std::wstring input = folder + L"\\노래 🎵 영상.flv";
  EXPECT_EQ(Run(input, input + L".mp3"), kDone);
  EXPECT_TRUE(Rising(app_.Seen()));
  EXPECT_TRUE(Exists(input + L".mp3"));

  app_.SetClip(true, L"5", L"7");
  EXPECT_EQ(Run(input, folder + L"\\노래 🎵 영상 5-7.mp3"), kDone);
  EXPECT_TRUE(Rising(app_.Seen()));
  EXPECT_TRUE(Exists(folder + L"\\노래 🎵 영상 5-7.mp3"));
}

TEST_F(RealEncoder, ClipOfSevenSecondsFromSecondFive) {
  app_.SetClip(true, L"5", L"7");
  EXPECT_EQ(Run(Media(kChineseVideo), Out(L"clip.mp3")), kDone);
  EXPECT_TRUE(Rising(app_.Seen()));
}

// A file of sound alone converts as a video does, whole and as a clip (the
// media script measures both afterwards).
TEST_F(RealEncoder, SoundAloneWholeAndAsAClip) {
  EXPECT_EQ(Run(Media(L"歌曲 测试.flac"), Out(L"sound.mp3")), kDone);
  EXPECT_TRUE(Rising(app_.Seen()));
  app_.SetClip(true, L"1", L"3");
  EXPECT_EQ(Run(Media(L"歌曲 测试.flac"), Out(L"sound-clip.mp3")), kDone);
  EXPECT_TRUE(Rising(app_.Seen()));
}

// x264's default keyframes, one every 10 s: the clip begins on the asked
// second all the same (the media script measures its tone afterwards).
TEST_F(RealEncoder, ClipOfAnMp4WithSparseKeyframes) {
  app_.SetClip(true, L"5", L"7");
  EXPECT_EQ(Run(Media(L"keyframes.mp4"), Out(L"keyframes-clip.mp3")), kDone);
}

// A run long enough for the status line to be watched on its way: it
// rises to the end, for the whole file and for a clip alike.
TEST_F(RealEncoder, ProgressRisesToTheEnd) {
  EXPECT_EQ(Run(Media(kLongVideo), app_.File(L"long.mp3")), kDone);
  EXPECT_TRUE(Rising(app_.Seen()));
  EXPECT_GE(HighestProgress(app_.Seen()), 90) << app_.Seen().size() << " texts seen";

  app_.SetClip(true, L"100", L"300");
  EXPECT_EQ(Run(Media(kLongVideo), app_.File(L"clip.mp3")), kDone);
  EXPECT_TRUE(Rising(app_.Seen()));
  EXPECT_GE(HighestProgress(app_.Seen()), 90) << app_.Seen().size() << " texts seen";
}

TEST_F(RealEncoder, EndingsSayWhatWentWrong) {
  const struct {
    const char* what;
    std::wstring input;
    std::wstring output;
    std::wstring status;
    bool fileLeft;
  } cases[] = {
      {"a text file", Media(L"notes.flv"), app_.File(L"notes.mp3"),
       L"转换失败!!! 无法识别的视频格式", false},
      {"a missing input", Media(L"不存在.flv"), app_.File(L"missing.mp3"),
       L"转换失败!!! 无法打开输入视频", false},
      {"a read-only folder", g_media + L"\\ro\\v20.flv", g_media + L"\\ro\\v20.flv.mp3",
       L"转换失败!!! 无法写入输出文件", false},
      {"a video without sound", Media(L"silent.flv"), app_.File(L"silent.mp3"),
       L"转换失败!!! 视频没有音轨", true},
      {"a disk that fills up", Media(kChineseVideo), g_media + L"\\full\\v20.mp3",
       L"转换失败!!! 输出不完整, 磁盘可能已满", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Run(c.input, c.output), c.status);
    EXPECT_EQ(Exists(c.output), c.fileLeft);
  }
}

TEST_F(RealEncoder, AbortEndsTheEncoderAndKeepsThePartialFile) {
  DWORD encoder = StartLongRun();
  ASSERT_NE(encoder, 0u);
  app_.Abort();
  EXPECT_TRUE(app_.WatchUntilFinal(30000));
  EXPECT_EQ(app_.Status(), kAborted);
  EXPECT_TRUE(WaitFor([&] { return !Alive(encoder); }, 2000)) << "the encoder still runs";
  EXPECT_TRUE(Exists(app_.File(L"long.mp3")));
}

TEST_F(RealEncoder, ClosingTheWindowEndsTheEncoder) {
  DWORD encoder = StartLongRun();
  ASSERT_NE(encoder, 0u);
  app_.PostClose();
  ASSERT_EQ(WaitForSingleObject(app_.Process(), 20000), WAIT_OBJECT_0) << "the program runs on";
  EXPECT_TRUE(WaitFor([&] { return !Alive(encoder); }, 2000)) << "the encoder outlived the window";
}

// Ended from the Task Manager or by a crash: the program runs no code of
// its own any more, and still its encoder must not run on.
TEST_F(RealEncoder, EndingTheProgramFromOutsideEndsTheEncoder) {
  DWORD encoder = StartLongRun();
  ASSERT_NE(encoder, 0u);
  ASSERT_TRUE(TerminateProcess(app_.Process(), 1));
  ASSERT_EQ(WaitForSingleObject(app_.Process(), 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(WaitFor([&] { return !Alive(encoder); }, 2000))
      << "the encoder outlived the program";
}

// How one run of the encoder alone ended: by itself within the limit, or
// not; its exit code.
struct Ending {
  bool byItself;
  DWORD code;
};

// The encoder on one file with the program's command line, hidden, its
// output dropped; ended after limitMs if it has not ended by then.
Ending RunEncoder(const std::wstring& input, const std::wstring& output, bool clip,
                  DWORD limitMs) {
  std::wstring line = L"\"" + g_programs.real + L"\" -oac mp3lame -ovc copy -of rawaudio ";
  if (clip) line += L"-ss 1 -endpos 1 ";
  line += L"\"" + input + L"\" -o \"" + output + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::vector<wchar_t> buffer(line.begin(), line.end());
  buffer.push_back(L'\0');
  if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &si, &pi))
    return {false, GetLastError()};
  Ending ending{WaitForSingleObject(pi.hProcess, limitMs) == WAIT_OBJECT_0, 0};
  if (!ending.byItself) {
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, 5000);
  }
  GetExitCodeProcess(pi.hProcess, &ending.code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return ending;
}

// Videos damaged where the encoder once crashed or spun at full CPU: the
// whole file and a clip each end by themselves within 20 s, and not by a
// crash (an exception code such as 0xC0000005). What the encoder says and
// whether it exits 0 or 1 are its own business.
TEST_F(RealEncoder, DamagedVideosEndByThemselves) {
  const std::wstring folder = g_media + L"\\media\\damaged";
  const std::vector<std::wstring> names = ListDir(folder);
  ASSERT_FALSE(names.empty()) << "no damaged videos in the media folder";
  for (const std::wstring& name : names) {
    for (bool clip : {false, true}) {
      SCOPED_TRACE(Utf8(name) + (clip ? " (clip)" : " (whole)"));
      const std::wstring output = app_.File(L"damaged.mp3");
      Ending ending = RunEncoder(folder + L"\\" + name, output, clip, 20000);
      EXPECT_TRUE(ending.byItself) << "still running after 20 s";
      EXPECT_LT(ending.code, 0xC0000000u) << "crashed with 0x" << std::hex << ending.code;
      DeleteFileW(output.c_str());
    }
  }
}

// One of them through the window: the run ends by itself, the status line
// says it failed, and no encoder is left.
TEST_F(RealEncoder, DamagedVideoFailsByItselfAndLeavesNoEncoder) {
  app_.SetPaths(Media(L"damaged\\") + kDamagedForTheWindow, app_.File(L"damaged.mp3"));
  app_.PostStart();
  EXPECT_TRUE(app_.WatchUntilFinal(60000)) << "the run did not end within 60 s";
  EXPECT_TRUE(StartsWith(app_.Status(), kFailed)) << Utf8(app_.Status());
  EXPECT_TRUE(WaitFor([&] { return app_.OwnEncoders().empty(); }, 5000)) << "an encoder is left";
}

// The zip as a person unpacks it: nothing but its own files, used where
// they lie.
TEST(UnpackedZip, ConvertsAVideoAsItIs) {
  ASSERT_FALSE(g_unpacked.empty()) << "no unpacked zip given";
  App app(g_unpacked);
  ASSERT_TRUE(app.Launch()) << "the window did not come up";
  app.SetPaths(Media(kChineseVideo), Out(L"unpacked.mp3"));
  app.PostStart();
  EXPECT_TRUE(app.WatchUntilFinal(180000));
  EXPECT_EQ(app.Status(), kDone);
  EXPECT_TRUE(Rising(app.Seen()));
  app.Close();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc > 1) g_programs.vorelda = WindowsPath(argv[1]);
  if (argc > 2) g_programs.real = WindowsPath(argv[2]);
  if (argc > 3) g_media = WindowsPath(argv[3]);
  if (argc > 4) g_unpacked = WindowsPath(argv[4]);
  g_programs.fake = g_programs.real;
  g_programs.misbehaving = g_programs.real;
  return RUN_ALL_TESTS();
}
