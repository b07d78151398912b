/*
 * Tests how an EncoderJob becomes the encoder's command. MakeCmdLine builds one quoted Windows
 * command line from a tools folder, and MakeArgs builds a separate argument vector for a given
 * program path. Both put the fixed audio options first, then -ss and -endpos for clip modes only,
 * then the input and "-o" output. Clip fields are parsed as numbers and written back in plain
 * digits, while names are quoted with backslash doubling on the line and passed unquoted in the
 * vector.
 */
#include "encoder/cmdline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorelda {
namespace {

// clipMode 0 is the full form. The tests use 1 and 2 as clip forms, and both give the same line.
EncoderJob Job(int clipMode, const std::string& start, const std::string& length) {
  return {R"(C:\v\a.flv)", R"(C:\v\a.flv.mp3)", clipMode, start, length};
}

// kHead ends in a blank and the clip piece brings its own blank on each side, so a clip line has
// two blanks before -ss. kPaths holds two blanks before -o.
const std::string kHead = R"("C:\tools\mencoder.exe" -oac mp3lame -ovc copy -of rawaudio )";
const std::string kPaths = R"("C:\v\a.flv"  -o "C:\v\a.flv.mp3")";

struct LineCase {
  const char* name;
  EncoderJob job;
  std::string line;
};

TEST(MakeCmdLine, BothForms) {
  const LineCase cases[] = {
      {"full form", Job(0, "1", "60"), kHead + kPaths},
      {"full form ignores clip fields", Job(0, "abc", "-5"), kHead + kPaths},
      {"clip, initial values", Job(1, "1", "60"), kHead + " -ss 1 -endpos 60 " + kPaths},
      {"clip, grey box", Job(2, "1", "60"), kHead + " -ss 1 -endpos 60 " + kPaths},
      {"clip, fraction", Job(1, "2.5", "10"), kHead + " -ss 2.5 -endpos 10 " + kPaths},
      {"clip, empty start", Job(1, "", "60"), kHead + " -ss 0 -endpos 60 " + kPaths},
      {"clip, letters start", Job(1, "abc", "7"), kHead + " -ss 0 -endpos 7 " + kPaths},
      {"clip, digits with blank", Job(1, "1 0", "12abc"), kHead + " -ss 10 -endpos 12 " + kPaths},
      {"clip, sum keeps precision", Job(1, "0.1", "60.1"), kHead + " -ss 0.1 -endpos 60.1 " + kPaths},
      {"clip, exponent and hex", Job(1, "1D1", "&H1E"), kHead + " -ss 10 -endpos 30 " + kPaths},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MakeCmdLine(R"(C:\tools)", c.job), c.line) << c.name;
  }
}

TEST(MakeCmdLine, ExactIssueExamples) {
  EXPECT_EQ(MakeCmdLine(R"(C:\tools)", Job(0, "1", "60")),
            R"("C:\tools\mencoder.exe" -oac mp3lame -ovc copy -of rawaudio "C:\v\a.flv"  -o "C:\v\a.flv.mp3")");
  EXPECT_EQ(MakeCmdLine(R"(C:\tools)", Job(1, "1", "60")),
            R"("C:\tools\mencoder.exe" -oac mp3lame -ovc copy -of rawaudio  -ss 1 -endpos 60 "C:\v\a.flv"  -o "C:\v\a.flv.mp3")");
}

// Names are not checked. Empty paths give empty quotes, and a tools folder with blanks is quoted
// whole, with the exe name joined after a backslash.
TEST(MakeCmdLine, PathsAreQuotedAsGiven) {
  EncoderJob empty{"", "", 0, "1", "60"};
  EXPECT_EQ(MakeCmdLine(R"(C:\Program Files\Vorelda)", empty),
            R"("C:\Program Files\Vorelda\mencoder.exe" -oac mp3lame -ovc copy -of rawaudio ""  -o "")");
  EncoderJob cjk{"C:\\视频\\my clip.flv", "C:\\视频\\my clip.flv.mp3", 0, "", ""};
  EXPECT_EQ(MakeCmdLine(R"(C:\t)", cjk),
            "\"C:\\t\\mencoder.exe\" -oac mp3lame -ovc copy -of rawaudio "
            "\"C:\\视频\\my clip.flv\"  -o \"C:\\视频\\my clip.flv.mp3\"");
}

// The encoder reads its wide command line with CommandLineToArgvW: inside
// quotes a backslash stands for itself unless a quote follows, so a name
// ending in backslashes has them doubled before its closing quote (else the
// quote would be taken as part of the name and the next argument joined to
// it). Names of every script stay as they are.
TEST(MakeCmdLine, NamesComeBackWholeThroughCommandLineToArgvW) {
  EncoderJob any{"C:\\V 目录\\歌曲 🎵 한국어.flv", "C:\\V 目录\\歌曲 🎵 한국어.flv.mp3", 0, "", ""};
  EXPECT_EQ(MakeCmdLine(R"(C:\程序 🎵)", any),
            "\"C:\\程序 🎵\\mencoder.exe\" -oac mp3lame -ovc copy -of rawaudio "
            "\"C:\\V 目录\\歌曲 🎵 한국어.flv\"  -o \"C:\\V 目录\\歌曲 🎵 한국어.flv.mp3\"");

  EncoderJob folders{R"(C:\in\)", R"(\\server\share\\)", 0, "", ""};
  EXPECT_EQ(MakeCmdLine(R"(C:\t)", folders),
            R"("C:\t\mencoder.exe" -oac mp3lame -ovc copy -of rawaudio "C:\in\\"  -o "\\server\share\\\\")");
  // A double quote, which no Windows name holds, would still come back.
  EncoderJob quote{R"(a\"b)", R"(c")", 0, "", ""};
  // A quote inside a name is escaped as \" and the backslashes right before it are doubled. So
  // a\"b becomes "a\\\"b", and c" becomes "c\"".
  EXPECT_EQ(MakeCmdLine(R"(C:\t)", quote),
            R"("C:\t\mencoder.exe" -oac mp3lame -ovc copy -of rawaudio "a\\\"b"  -o "c\"")");
}

// Huge values are written in plain digits: 1e20 becomes 1 followed by twenty zeros. 1e400, beyond
// double's range, is written as the largest finite double's digits rather than inf.
TEST(MakeCmdLine, NumbersNeverCarryExponentOrInfinity) {
  std::string line = MakeCmdLine(R"(C:\t)", Job(1, "1e20", "1e400"));
  EXPECT_NE(line.find(" -ss 100000000000000000000 -endpos 179769313486232"), std::string::npos)
      << line;
  EXPECT_EQ(line.find("inf"), std::string::npos);
  EXPECT_EQ(line.find("e+"), std::string::npos);
}

// Each name is one vector item with no quoting, so quotes, blanks, a semicolon and CJK reach the
// program untouched. A clip adds four items, -ss, its start, -endpos and its length, before the
// input.
TEST(MakeArgs, SeparateArgumentsKeepNamesWhole) {
  EncoderJob job{"/tmp/my \"odd\" 视频;rm -rf x.flv", "/tmp/out put.mp3", 1, "30", "10"};
  std::vector<std::string> expected{"/usr/bin/mencoder", "-oac", "mp3lame", "-ovc", "copy",
                                    "-of", "rawaudio", "-ss", "30", "-endpos", "10",
                                    "/tmp/my \"odd\" 视频;rm -rf x.flv", "-o", "/tmp/out put.mp3"};
  EXPECT_EQ(MakeArgs("/usr/bin/mencoder", job), expected);

  // Mode 0 drops the four clip items. The program string is used as given, with or without a
  // folder.
  job.clipMode = 0;
  std::vector<std::string> full{"mencoder", "-oac", "mp3lame", "-ovc", "copy", "-of", "rawaudio",
                                "/tmp/my \"odd\" 视频;rm -rf x.flv", "-o", "/tmp/out put.mp3"};
  EXPECT_EQ(MakeArgs("mencoder", job), full);
}

// A name starting with '-' gets a "./" prefix, so the encoder reads it as a file and not an
// option. In the ten-item full form, item 7 is the input and item 9 the output.
TEST(MakeArgs, LeadingDashNameIsNotAnOption) {
  EncoderJob job{"-i.flv", "-i.flv.mp3", 0, "", ""};
  auto args = MakeArgs("mencoder", job);
  ASSERT_EQ(args.size(), 10u);
  EXPECT_EQ(args[7], "./-i.flv");
  EXPECT_EQ(args[9], "./-i.flv.mp3");
}

TEST(EncoderCommand, EmptyOnlyWhenBothFormsAre) {
  // A default EncoderCommand is empty, while one made from even a default job is not.
  EXPECT_TRUE(EncoderCommand{}.empty());
  EncoderJob job;
  EXPECT_FALSE(MakeEncoderCommand("C:\\t", "mencoder", job).empty());
}

}  // namespace
}  // namespace vorelda
