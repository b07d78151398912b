// How much output the Windows child's pipe holds before the encoder has to
// wait for the reader, with the stand-in encoder.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <ostream>
#include <string>

#include "encoder/child.h"
#include "encoder/child_win32.h"
#include "encoder/cmdline.h"
#include "encoder_test_procs.h"

namespace vorelda {
namespace {

using namespace vorelda::testing;

// 48 KiB of status lines in one burst: more than the encoder writes at
// 1 MB/s while the run loop pauses for two ticks of the Windows timer.
const char kBurst[] = "flood:0.046875";
const long long kBurstBytes = 48 * 1024;

struct PipeCase {
  const char* name;
  long pipeBytes;    // -1: the program's own child (NewChild)
  bool holdsBurst;   // the stand-in can write it all and exit with nothing read
};

void PrintTo(const PipeCase& c, std::ostream* os) { *os << c.name; }

class PipeSizeTest : public ::testing::TestWithParam<PipeCase> {
 protected:
  void SetUp() override {
    dir_.CopyFake("mencoder.exe");
    SetEnv("VORELDA_FAKE_SCENARIO", kBurst);
  }
  void TearDown() override {
    EndDescendants();
    SetEnv("VORELDA_FAKE_SCENARIO", "");
  }

  ScratchDir dir_;
};

TEST_P(PipeSizeTest, BurstWaitsForTheReaderOnlyWhenThePipeIsTooSmall) {
  const PipeCase& c = GetParam();
  std::unique_ptr<Child> child =
      c.pipeBytes < 0 ? NewChild() : NewWin32Child(static_cast<unsigned long>(c.pipeBytes));
  EncoderJob job;
  job.input = dir_.File("in.flv");
  job.output = dir_.File("in.flv.mp3");
  EncoderCommand command;
  command.cmdLine = MakeCmdLine(dir_.Path(), job);
  unsigned long error = 0;
  ASSERT_EQ(child->Launch(command, &error), LaunchStatus::Started);

  // Nothing is read yet: the stand-in finishes only if the pipe holds it all.
  ChildExit early = child->Status(c.holdsBurst ? 30000 : 1000);
  EXPECT_EQ(early.kind == ChildExit::Exited, c.holdsBurst);

  // Either way the whole burst arrives, and the stand-in ends normally.
  std::string got;
  EXPECT_TRUE(ReadUntilEnded(*child, 256, 60, &got));
  EXPECT_EQ(static_cast<long long>(got.size()), kBurstBytes);
  ChildExit last = child->Status(10000);
  EXPECT_EQ(last.kind, ChildExit::Exited);
  EXPECT_EQ(last.code, 0);
  child->Close();
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PipeSizeTest,
    ::testing::Values(PipeCase{"ProgramsOwn", -1, true}, PipeCase{"FourKiB", 4096, false},
                      PipeCase{"SystemDefault", 0, false}),
    [](const ::testing::TestParamInfo<PipeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorelda
