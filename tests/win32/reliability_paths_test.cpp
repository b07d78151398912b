// Reliability of the Windows program: input paths of every shape (names the
// code page lacks among them, passed whole), the clip fields and an old
// output.
#include "reliability_fixture.h"

namespace vorelda::reliability {
namespace {

// Input paths: the encoder gets exactly the expected program, input and -o
// file, whole in its wide command line whatever the code page holds, or the
// run is refused with a reason and nothing is started.

struct PathCase {
  const char* name;
  std::wstring fileName;  // in the scratch folder; empty: both fields empty
  const char* scenario;
  enum { Done, Failed, DoneOrFailed, Refused } expect;
  std::wstring status;    // the exact status, when it matters
};

TEST_F(Reliability, InputPaths) {
  std::wstring deep = L"d" + std::wstring(100, L'p');  // folder part of the long paths
  const PathCase cases[] = {
      {"blanks", L"a  b c.flv", "nul", PathCase::Done, kDone},
      {"code page 936", L"视频 测试.flv", "nul", PathCase::Done, kDone},
      {"pinyin letter that 936 holds", L"café.flv", "nul", PathCase::Done, kDone},
      {"hangul, outside 936", L"한국 영상.flv", "nul", PathCase::Done, kDone},
      {"emoji in a folder with blanks", L"목록 🎵 폴더\\노래 🎵 영상.flv", "nul", PathCase::Done, kDone},
      {"best fit would turn À into à", L"À.flv", "nul", PathCase::Done, kDone},
      {"long, under MAX_PATH", deep + L"\\" + std::wstring(100, L'v') + L".flv", "nul",
       PathCase::Done, kDone},
      {"beyond MAX_PATH", deep + L"\\" + std::wstring(240, L'w') + L".flv", "nul",
       PathCase::DoneOrFailed, L""},
      {"input vanished", L"gone.flv", "fail", PathCase::Failed, L"转换失败!!! 无法打开输入视频"},
      // An output nobody chose: the run says to set it and starts nothing.
      {"empty fields", L"", "nul", PathCase::Refused, L"转换失败!!! 请设置输出mp3路径"},
  };
  CreateDirectoryW(app_.File(deep).c_str(), nullptr);
  CreateDirectoryW(app_.File(L"목록 🎵 폴더").c_str(), nullptr);
  ASSERT_TRUE(app_.Launch());

  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    app_.Use(Encoder::Fake, c.scenario);
    std::wstring input = c.fileName.empty() ? L"" : app_.File(c.fileName);
    std::wstring output = c.fileName.empty() ? L"" : input + L".mp3";
    if (!input.empty() && c.scenario != std::string("fail")) WriteBytes(input, "FLV");
    std::vector<std::wstring> before = ListDir(app_.Dir());
    app_.SetPaths(input, output);

    std::wstring status = app_.RunToEnd();
    std::string args = TakeArgs();
    RecordProperty(c.name, Utf8(status));
    switch (c.expect) {
      case PathCase::Done:
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(args, Utf8(Expected(app_, L"", input, output)));
        EXPECT_TRUE(Exists(output));
        break;
      case PathCase::Failed:
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(args, Utf8(Expected(app_, L"", input, output)));
        EXPECT_FALSE(!output.empty() && Exists(output));
        break;
      case PathCase::DoneOrFailed:
        EXPECT_TRUE(status == kDone || (StartsWith(status, kFailed) &&
                                        status.size() > wcslen(kFailed)))
            << Utf8(status);
        EXPECT_EQ(args, Utf8(Expected(app_, L"", input, output)));
        EXPECT_EQ(status == kDone, Exists(output));
        break;
      case PathCase::Refused:
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(args, "") << "the encoder was started";
        break;
    }
    std::vector<DWORD> own = app_.OwnEncoders();
    EXPECT_TRUE(own.empty());
    if (!input.empty()) {
      DeleteFileW(input.c_str());
      DeleteFileW(output.c_str());
    }
  }
}

// ---------------------------------------------------------------------------
// The output file: nothing but the encoder's own run replaces it, and nothing
// deletes it.

TEST_F(Reliability, OldOutputIsUntouchedWhenTheEncoderDoesNotRun) {
  const std::string old("old output \0\xff\xfe kept", 21);
  struct Case {
    const char* name;
    Encoder encoder;
    const char* scenario;
    std::wstring fileName;
    bool inputThere;
    std::wstring status;
  } cases[] = {
      {"no encoder", Encoder::None, "", L"in.flv", true, L"转换失败!!! 找不到mencoder"},
      {"encoder fails at once", Encoder::Fake, "fail", L"in.flv", true,
       L"转换失败!!! 无法打开输入视频"},
      {"name outside the code page, no encoder", Encoder::None, "", L"한 🎵.flv", true,
       L"转换失败!!! 找不到mencoder"},
      // The encoder says so, and stops before it opens its output.
      {"name outside the code page, input missing", Encoder::Fake, "fail", L"한 🎵.flv", false,
       L"转换失败!!! 无法打开输入视频"},
  };
  ASSERT_TRUE(app_.Launch());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app_.Use(c.encoder, c.scenario);
    std::wstring input = app_.File(c.fileName);
    std::wstring output = input + L".mp3";
    if (c.inputThere) {
      ASSERT_TRUE(WriteBytes(input, "FLV"));
    }
    ASSERT_TRUE(WriteBytes(output, old));
    app_.SetPaths(input, output);
    EXPECT_EQ(app_.RunToEnd(), c.status);
    std::string now;
    EXPECT_TRUE(ReadBytes(output, &now));
    EXPECT_EQ(now, old);
    TakeArgs();
    DeleteFileW(input.c_str());
    DeleteFileW(output.c_str());
  }
}

// ---------------------------------------------------------------------------
// Clip fields: refused with a reason before anything starts, or passed on as
// exactly the numbers read from the fields.

TEST_F(Reliability, ClipFields) {
  const std::wstring k300 = L"1" + std::wstring(299, L'0');
  struct Case {
    const char* name;
    std::wstring start, length;
    std::wstring ss, endpos;  // empty: refused
  } cases[] = {
      {"start empty", L"", L"60", L"0", L"60"},
      {"start letters", L"abc", L"60", L"0", L"60"},
      {"start 1 0", L"1 0", L"60", L"10", L"60"},
      {"start negative", L"-5", L"60", L"", L""},
      {"start zero", L"0", L"60", L"0", L"60"},
      {"start overflow", L"1e400", L"60", L"", L""},
      {"start hex", L"&HFF", L"60", L"255", L"60"},
      {"start 300 digits", k300, L"60", k300, L"60"},
      {"start blanks", L"   ", L"60", L"0", L"60"},
      {"length empty", L"1", L"", L"", L""},
      {"length letters", L"1", L"abc", L"", L""},
      {"length 1 0", L"1", L"1 0", L"1", L"10"},
      {"length negative", L"1", L"-5", L"", L""},
      {"length zero", L"1", L"0", L"", L""},
      {"length overflow", L"1", L"1e400", L"", L""},
      {"length hex", L"1", L"&HFF", L"1", L"255"},
      {"length 300 digits", L"1", k300, L"1", k300},
      {"length blanks", L"1", L"   ", L"", L""},
  };
  ASSERT_TRUE(app_.Launch());
  std::wstring input = app_.File(L"in.flv");
  std::wstring output = input + L".mp3";
  app_.SetPaths(input, output);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileW(output.c_str());
    app_.SetClip(true, c.start, c.length);
    std::wstring status = app_.RunToEnd();
    std::string args = TakeArgs();
    if (c.ss.empty()) {
      EXPECT_TRUE(StartsWith(status, kFailed) && status.size() > wcslen(kFailed)) << Utf8(status);
      EXPECT_EQ(args, "") << "the encoder must not run";
      EXPECT_FALSE(Exists(output));
    } else {
      EXPECT_EQ(status, kDone);
      std::wstring clip = L" -ss " + c.ss + L" -endpos " + c.endpos + L" ";
      EXPECT_EQ(args, Utf8(Expected(app_, clip, input, output)));
    }
  }
  // Without clip mode the fields are not read.
  app_.SetClip(false, L"-5", L"abc");
  EXPECT_EQ(app_.RunToEnd(), kDone);
  EXPECT_EQ(TakeArgs(), Utf8(Expected(app_, L"", input, output)));
}

}  // namespace
}  // namespace vorelda::reliability
