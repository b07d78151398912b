// Reliability of the Windows program: the encoder's endings on bad inputs and
// disks, transport streams and clip progress.
#include "reliability_fixture.h"

namespace vorelda::reliability {
namespace {

// ---------------------------------------------------------------------------
// Endings recorded from the real encoder: each run says what went wrong in
// words a person can act on, and leaves the file as the encoder left it.

TEST_F(Reliability, EndingsSayWhatWentWrong) {
  const wchar_t kCutShort[] = L"转换失败!!! 输出不完整, 磁盘可能已满";
  struct Case {
    const char* scenario;
    std::wstring status;
    long long bytes;  // the output's size afterwards; -1: no file
  } cases[] = {
      {"replay", kDone, 60140},
      {"diskfull", kCutShort, 102400},
      {"short:1", kCutShort, 60139},
      {"short:60000", kCutShort, 140},
      {"nosound", L"转换失败!!! 视频没有音轨", 0},
      {"missing", L"转换失败!!! 无法打开输入视频", -1},
      {"notvideo", L"转换失败!!! 无法识别的视频格式", -1},
      {"readonly", L"转换失败!!! 无法写入输出文件", -1},
      {"soundonly", L"转换失败!!! 没有视频流, 此编码器不支持", -1},
      {"replay", kDone, 60140},  // a failure leaves nothing behind for the next run
  };
  ASSERT_TRUE(app_.Launch());
  std::wstring input = app_.File(L"in.flv");
  std::wstring output = input + L".mp3";
  app_.SetPaths(input, output);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    DeleteFileW(output.c_str());
    app_.Use(Encoder::Fake, c.scenario);
    EXPECT_EQ(app_.RunToEnd(), c.status) << Utf8(app_.Status());
    std::string bytes;
    if (c.bytes < 0) {
      EXPECT_FALSE(Exists(output));
    } else {
      EXPECT_TRUE(ReadBytes(output, &bytes));
      EXPECT_EQ(static_cast<long long>(bytes.size()), c.bytes) << "the file stays as it was written";
    }
    TakeArgs();
  }
}

// The project's encoder clips every kind of input right, transport streams
// too: the command line never depends on what the input holds.
TEST_F(Reliability, EveryInputGetsTheSameCommandLine) {
  std::string packets, camcorder;
  for (int i = 0; i < 50; ++i) {
    packets += "\x47" + std::string(187, '\x10');
    camcorder += std::string(4, '\x01') + "\x47" + std::string(187, '\x10');
  }
  std::string flv = std::string("FLV\x01\x05\0\0\0\x09", 9) + std::string(9000, '\x10');
  struct Case {
    const wchar_t* name;
    std::string bytes;
    bool clip;
    std::wstring options;  // what stands between "rawaudio " and the input
  } cases[] = {
      {L"clip.ts", packets, true, L" -ss 5 -endpos 7 "},
      {L"clip.m2ts", camcorder, true, L" -ss 5 -endpos 7 "},
      {L"ts named.flv", packets, true, L" -ss 5 -endpos 7 "},
      {L"whole.m2ts", camcorder, false, L""},
      {L"in.flv", flv, true, L" -ss 5 -endpos 7 "},
      {L"in.flv", flv, false, L""},
  };
  ASSERT_TRUE(app_.Launch());
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.name));
    std::wstring input = app_.File(c.name);
    ASSERT_TRUE(WriteBytes(input, c.bytes));
    app_.SetPaths(input, input + L".mp3");
    app_.SetClip(c.clip, L"5", L"7");
    EXPECT_EQ(app_.RunToEnd(), kDone);
    EXPECT_EQ(TakeArgs(), Utf8(Expected(app_, c.options, input, input + L".mp3")));
  }
}

// In clip mode the percentage is the clip's share done, read from the
// encoder's "Pos:" seconds; the encoder's own percentage is its place in the
// whole input (36% to 46% in this recording).
TEST_F(Reliability, ClipProgressCountsTheClip) {
  app_.Use(Encoder::Fake, "clip");
  ASSERT_TRUE(app_.Launch());
  std::wstring output = app_.File(L"in.flv.mp3");
  app_.SetPaths(app_.File(L"in.flv"), output);
  app_.SetClip(true, L"30", L"10");
  app_.PostStart();
  ASSERT_TRUE(app_.WatchUntilFinal(60000));
  EXPECT_EQ(app_.Status(), kDone);
  EXPECT_EQ(TakeArgs(), Utf8(Expected(app_, L" -ss 30 -endpos 10 ", app_.File(L"in.flv"), output)));

  std::vector<int> percents;
  std::string seen;
  for (const std::wstring& s : app_.Seen()) {
    seen += Utf8(s) + " | ";
    int p = ProgressPercent(s);
    if (p < 0) continue;
    std::wstring number = std::to_wstring(p);
    EXPECT_EQ(s, kProgress + (p < 10 ? L" " + number : number) + L"%.");
    percents.push_back(p);
  }
  RecordProperty("statuses_seen", seen);
  ASSERT_GE(percents.size(), 3u) << seen;
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << seen;
  EXPECT_LT(percents.front(), 36) << seen;
  EXPECT_GE(percents.back(), 90) << seen;
  EXPECT_LE(percents.back(), 100) << seen;
  std::string bytes;
  EXPECT_TRUE(ReadBytes(output, &bytes));
  EXPECT_EQ(bytes.size(), 145876u);
}

}  // namespace
}  // namespace vorelda::reliability
