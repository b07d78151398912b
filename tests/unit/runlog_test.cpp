// The lines a run keeps of the encoder's output: its warnings from the first
// byte to the last, whatever the progress lines between, in bounded memory.
#include "encoder/runlog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorelda {
namespace {

const std::string kProgress =
    "Pos:   4.9s    121f (75%)  0.00fps Trem:   0min   0mb  A-V:-0.057 [32:95]\r";

TEST(RunLog, KeepsWarningsAcrossLongProgressRuns) {
  RunLog log(4, 4, 100);
  std::string output = "MEncoder banner\ncodec warning early\n";
  for (int i = 0; i < 20000; ++i) output += kProgress + (i % 50 == 0 ? "1 duplicate frame(s)!\n" : "");
  output += "Audio format change detected!\n";
  for (int i = 0; i < 500; ++i) output += "[mp2 @ 0x1]Header missing\r\n" + kProgress;
  output += "Audio stream: 1 kbit/s size: 5 bytes 1.0 secs";  // no line end yet
  // Fed in chunks that cut lines anywhere.
  for (size_t at = 0; at < output.size(); at += 333) log.Feed(output.substr(at, 333));
  EXPECT_EQ(log.Text(),
            "MEncoder banner\ncodec warning early\nAudio format change detected!\n"
            "[mp2 @ 0x1]Header missing (共500次)\nAudio stream: 1 kbit/s size: 5 bytes 1.0 secs");
}

// A line is judged as a whole once its end has come, wherever the reads
// cut it: its first part alone may look like something else.
TEST(RunLog, JudgesLinesCutByReadsWhole) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::string kept;
  };
  const Case cases[] = {
      {"status line cut inside Pos", {"Po", "s:   4.9s    121f (75%)\r"}, ""},
      {"status line cut before its fps", {"Pos: 1.0s 25f ( 4%)  0.0", "0fps Trem:\r"}, ""},
      {"per-frame note cut", {"1 duplicate fr", "ame(s)!\n"}, ""},
      {"blank start, words after", {"  ", "Cannot open file/device.\n"}, "  Cannot open file/device."},
      {"warning over three reads", {"Audio format ", "change ", "detected!\r\n"},
       "Audio format change detected!"},
      {"words ending right at a read's end", {"Exiting...", "\n", "Pos: 2.0s 50f ( 9%)\r"},
       "Exiting..."},
      {"a repeat cut elsewhere still counts as one",
       {"[mp2 @ 0x1]Header mis", "sing\r\n[mp2 @ 0x1]He", "ader missing\r\n"},
       "[mp2 @ 0x1]Header missing (共2次)"},
      {"unfinished at the end", {"Video stream: ", "1 kbit/s"}, "Video stream: 1 kbit/s"},
  };
  for (const Case& c : cases) {
    RunLog log;
    for (const std::string& chunk : c.chunks) log.Feed(chunk);
    EXPECT_EQ(log.Text(), c.kept) << c.name;
  }
}

TEST(RunLog, LeavesOutTheMiddleOfManyLinesAndCutsLongOnes) {
  RunLog log(2, 2, 10);
  for (int i = 0; i < 1000; ++i) log.Feed("line " + std::to_string(i) + " with more words\n");
  EXPECT_EQ(log.Text(), "line 0 wit\nline 1 wit\n…\nline 998 w\nline 999 w");
  // Cut the same whether a line comes in one read or in several.
  RunLog split(2, 2, 10);
  split.Feed("a line th");
  split.Feed("at is far too long\nshort\n");
  EXPECT_EQ(split.Text(), "a line tha\nshort");
}

}  // namespace
}  // namespace vorelda
