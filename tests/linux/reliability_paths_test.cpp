// Reliability of the Linux window: input paths of every shape, the clip
// fields and an old output, with the real encoder.
#include "reliability_fixture.h"

namespace vorelda::reliability {
namespace {

// ---------------------------------------------------------------------------
// Input paths, with the real encoder: each converts to exactly the expected
// file and nothing else appears.

struct PathCase {
  // Printed by PrintTo and used by the suite's name generator as the test name, so it must be a
  // valid test-name identifier.
  const char* name;
  std::string fileName;  // empty: the long path below
  bool relative;         // given relative to the current folder
};

// Only the case name is printed, so a failure shows "ShellLike" and not the raw bytes of a file
// name with quotes, Chinese text or 4 KiB of letters.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class InputPath : public Reliability, public ::testing::WithParamInterface<PathCase> {};

// Folders of 255-byte names, deep enough that the output path is close to
// PATH_MAX (4096 with its NUL).
std::string DeepFolder(const std::string& base, size_t outputLength, size_t fileNameLength) {
  // Adds 255-byte folders while one more would still leave room for "/", the file name and the
  // final "/". Example: a 20-byte base with fileNameLength 248 takes 14 folders, giving 3604
  // bytes.
  std::string path = base;
  while (path.size() + 1 + 255 + 1 + fileNameLength <= outputLength)
    path += "/" + std::string(255, 'd');
  // The gap left below outputLength becomes one shorter folder. Continuing the example, rest =
  // 4090 - 3604 - 1 - 248 - 1 = 236, so the folder is 3841 bytes and the output path is 3841 + 1 +
  // 248 = 4090.
  size_t rest = outputLength - path.size() - 1 - fileNameLength - 1;
  if (rest > 0) path += "/" + std::string(rest, 'e');
  return path;
}

TEST_P(InputPath, ConvertsToTheExpectedFileOnly) {
  const PathCase& c = GetParam();
  std::string folder = dir.path();
  std::string fileName = c.fileName;
  if (fileName.empty()) {
    // The 4 bytes added to the file name's length are ".mp3", so DeepFolder sizes the folder for
    // the output name, the longer of the two.
    fileName = std::string(240, 'v') + ".flv";  // with ".mp3": 248 bytes
    folder = DeepFolder(dir.path(), 4090, fileName.size() + 4);
  }
  fs::create_directories(folder);
  fs::copy_file(Video(), folder + "/" + fileName);
  // The ShellLike names contain "rm -rf y". If the path ever went through a shell, this file would
  // be gone or changed, and the last two checks would fail.
  WriteFile(folder + "/y", "sentinel");  // the name asks a shell to remove it

  std::string input = folder + "/" + fileName;
  // In the relative case the window gets only the bare file name and must resolve it against the
  // current folder. TearDown changes back to oldCwd.
  if (c.relative) {
    ASSERT_EQ(chdir(folder.c_str()), 0);
    input = fileName;
  }
  // PATH_MAX of 4096 counts the NUL, so a usable path has at most 4095 bytes.
  ASSERT_LE((folder + "/" + fileName + ".mp3").size(), 4095u);
  Fields(input, input + ".mp3");

  EXPECT_EQ(Start(), kDone);
  std::string output = folder + "/" + fileName + ".mp3";
  EXPECT_NEAR(AudioSeconds(output), 4.0, 0.5);
  // Exactly the input, its mp3 and the sentinel may be present, so no stray temporary or misnamed
  // file is allowed.
  EXPECT_EQ(ListDir(folder), Sorted({fileName, fileName + ".mp3", "y"}));
  EXPECT_EQ(ReadFile(folder + "/y"), "sentinel");
}

INSTANTIATE_TEST_SUITE_P(
    Names, InputPath,
    ::testing::Values(PathCase{"Blanks", "a  b c.flv", false},
                      PathCase{"Chinese", "视频 测试.flv", false},
                      PathCase{"Quote", "say \"hi\".flv", false},
                      PathCase{"ShellLike", "-x; rm -rf y \"z\" 视频 a.flv", false},
                      PathCase{"ShellLikeRelative", "-x; rm -rf y \"z\" 视频 a.flv", true},
                      PathCase{"NearPathMax", "", false}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// The fields still name the file, but it is removed before Start, so the failure must come from
// the run itself.
TEST_F(Reliability, InputGoneAfterChoosingFailsWithAReason) {
  std::string input = dir / "gone.flv";
  fs::copy_file(Video(), input);
  Fields(input, input + ".mp3");
  fs::remove(input);

  EXPECT_EQ(Start(), kFailed + "无法打开输入视频");
  // The folder must be empty afterwards: no output file is created for a missing input.
  EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{});
}

TEST_F(Reliability, StartWithoutBrowseFailsAndWritesNothing) {
  // Changing into dir means any file made from empty fields with a relative path would land here
  // and show up in ListDir.
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  std::string status = Start();
  RecordProperty("final_status", status);
  EXPECT_EQ(status.rfind(kFailed, 0), 0u) << status;
  EXPECT_GT(status.size(), kFailed.size()) << "a reason follows";
  EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------
// The output file: only the encoder's run replaces it, nothing deletes it.

TEST_F(Reliability, OldOutputIsUntouchedWhenTheEncoderDoesNotRun) {
  // sizeof minus one drops only the literal's terminator. The length-taking constructor keeps the
  // embedded NUL and the 0xff 0xfe bytes.
  const char oldBytes[] = "old output \0\xff\xfe kept";  // with a NUL and bytes no text has
  const std::string old(oldBytes, sizeof oldBytes - 1);
  std::string input = dir / "in.flv";
  std::string output = input + ".mp3";
  fs::copy_file(Video(), input);
  Fields(input, output);

  struct Case {
    const char* name;
    std::string mode;  // stand-in mode; empty: no runnable encoder
    bool executable;
    std::string status;
  } cases[] = {
      {"missing encoder", "", true, kFailed + "找不到mencoder"},
      {"encoder not executable", "", false, kFailed + "找不到mencoder"},
      {"encoder fails at once", "fail", true, kFailed + "无法打开输入视频"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rewritten before each case, so each case starts from the same old bytes whatever the
    // previous case did.
    WriteFile(output, old);
    if (!c.mode.empty()) {
      StandIn(c.mode);
    } else {
      // Each case gets its own folder. In the executable case no mencoder file is ever written, so
      // the path names nothing.
      std::string fake = dir / (std::string("nobin-") + (c.executable ? "x" : "r"));
      fs::create_directories(fake);
      fake += "/mencoder";
      if (!c.executable) {
        WriteFile(fake, "#!/bin/sh\necho hi > \"$7\"\n");
        // The script exists but has mode 0644, so the window must treat it like a missing encoder.
        chmod(fake.c_str(), 0644);
      }
      form->standIn = fake;
    }
    EXPECT_EQ(Start(), c.status);
    EXPECT_EQ(ReadFile(output), old);
  }
}

TEST_F(Reliability, RealEncoderReplacesAnOldOutput) {
  std::string input = dir / "in.flv";
  std::string output = input + ".mp3";
  fs::copy_file(Video(), input);
  WriteFile(output, "not an mp3 at all");
  Fields(input, output);

  EXPECT_EQ(Start(), kDone);
  // Seventeen is the length of "not an mp3 at all", so only those leading bytes are compared.
  EXPECT_NE(ReadFile(output).substr(0, 17), "not an mp3 at all");
  EXPECT_NEAR(AudioSeconds(output), 4.0, 0.5);
}

// ---------------------------------------------------------------------------
// Clip fields: a clip the encoder cannot take is refused before it starts;
// otherwise the encoder gets exactly the numbers read from the fields.

struct ClipCase {
  const char* name;
  std::string start, length;
  // Empty ss marks a case the window must refuse before starting the encoder.
  std::string ss, endpos;  // the arguments expected; empty: refused
};

void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

class ClipFields : public Reliability, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(ClipFields, RefusedOrPassedExactly) {
  const ClipCase& c = GetParam();
  StandIn("record");
  std::string args = dir / "args";
  setenv("RELIABILITY_ARGS", args.c_str(), 1);
  std::string input = dir / "in.flv";
  std::string output = input + ".mp3";
  WriteFile(input, "video");
  Fields(input, output);
  Clip(true, c.start, c.length);

  std::string status = Start();
  if (c.ss.empty()) {
    EXPECT_EQ(status.rfind(kFailed, 0), 0u) << status;
    EXPECT_GT(status.size(), kFailed.size()) << "a reason follows";
    EXPECT_FALSE(fs::exists(args)) << "the encoder must not run";
    EXPECT_FALSE(fs::exists(output));
  } else {
    EXPECT_EQ(status, kDone);
    EXPECT_EQ(Lines(ReadFile(args)),
              (std::vector<std::string>{"-oac", "mp3lame", "-ovc", "copy", "-of", "rawaudio", "-ss",
                                        c.ss, "-endpos", c.endpos, input, "-o", output}));
  }
  EXPECT_EQ(ListDir(dir.path()).size(), c.ss.empty() ? 2u : 4u);  // bin, in.flv (+ args, output)
}

const std::string k300Digits = "1" + std::string(299, '0');

// Empty, letter-only or blank starts become 0, while a blank or empty length is refused. "1 0"
// gives 10 and "&HFF" gives 255. Negative, zero-length and "1e400" values are refused. The
// 300-digit value reaches the encoder digit for digit.
INSTANTIATE_TEST_SUITE_P(
    Values, ClipFields,
    ::testing::Values(
        ClipCase{"StartEmpty", "", "60", "0", "60"},
        ClipCase{"StartLetters", "abc", "60", "0", "60"},
        ClipCase{"StartDigitBlankDigit", "1 0", "60", "10", "60"},
        ClipCase{"StartNegative", "-5", "60", "", ""},
        ClipCase{"StartZero", "0", "60", "0", "60"},
        ClipCase{"StartOverflow", "1e400", "60", "", ""},
        ClipCase{"StartHex", "&HFF", "60", "255", "60"},
        ClipCase{"Start300Digits", k300Digits, "60", k300Digits, "60"},
        ClipCase{"StartBlanks", "   ", "60", "0", "60"},
        ClipCase{"LengthEmpty", "1", "", "", ""},
        ClipCase{"LengthLetters", "1", "abc", "", ""},
        ClipCase{"LengthDigitBlankDigit", "1", "1 0", "1", "10"},
        ClipCase{"LengthNegative", "1", "-5", "", ""},
        ClipCase{"LengthZero", "1", "0", "", ""},
        ClipCase{"LengthOverflow", "1", "1e400", "", ""},
        ClipCase{"LengthHex", "1", "&HFF", "1", "255"},
        ClipCase{"Length300Digits", "1", k300Digits, "1", k300Digits},
        ClipCase{"LengthBlanks", "1", "   ", "", ""}),
    [](const ::testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

TEST_F(Reliability, ClipFieldsAreIgnoredWithoutClipMode) {
  StandIn("record");
  std::string args = dir / "args";
  setenv("RELIABILITY_ARGS", args.c_str(), 1);
  std::string input = dir / "in.flv";
  Fields(input, input + ".mp3");
  // Values that would be refused in clip mode must not stop an ordinary run, and no -ss or -endpos
  // may appear.
  Clip(false, "-5", "abc");
  EXPECT_EQ(Start(), kDone);
  EXPECT_EQ(Lines(ReadFile(args)),
            (std::vector<std::string>{"-oac", "mp3lame", "-ovc", "copy", "-of", "rawaudio", input,
                                      "-o", input + ".mp3"}));
}

}  // namespace
}  // namespace vorelda::reliability
