// The lines a run keeps of the encoder's output: its warnings from the first
// byte to the last, whatever the progress lines between, in bounded memory.
#include "encoder/runlog.h"

#include <gtest/gtest.h>

#include <string>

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

TEST(RunLog, LeavesOutTheMiddleOfManyLinesAndCutsLongOnes) {
  RunLog log(2, 2, 10);
  for (int i = 0; i < 1000; ++i) log.Feed("line " + std::to_string(i) + " with more words\n");
  EXPECT_EQ(log.Text(), "line 0 wit\nline 1 wit\n…\nline 998 w\nline 999 w");
}

}  // namespace
}  // namespace vorelda
