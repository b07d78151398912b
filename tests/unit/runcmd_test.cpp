#include "encoder/runcmd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "fake_child.h"

namespace vorelda {
namespace {

using namespace std::string_literals;
using testing::FakeChild;
using testing::Out;
using testing::Quiet;

struct RecordingHost : RunHost {
  std::vector<std::string> statuses;
  int events = 0;
  bool abort = false;
  void ProcessEvents() override { ++events; }
  void SetStatus(const std::string& text) override { statuses.push_back(text); }
  bool AbortRequested() override { return abort; }
};

EncoderCommand Command() { return {"enc.exe x", {"enc", "x"}}; }

TEST(RunCmd, EmptyCommandStartsNothing) {
  FakeChild child;
  RecordingHost host;
  RunOutcome out = RunCmd(EncoderCommand{}, RunOptions{}, child, host);
  EXPECT_EQ(out.text, "");
  EXPECT_EQ(out.end, RunEnd::EmptyCommand);
  EXPECT_EQ(child.launches, 0);
}

TEST(RunCmd, LaunchFailuresGiveTheirTexts) {
  FakeChild missing;
  missing.launch = LaunchStatus::NotFound;
  RecordingHost host;
  RunOutcome out = RunCmd(Command(), RunOptions{}, missing, host);
  EXPECT_EQ(out.text, "File or command not found");
  EXPECT_EQ(out.end, RunEnd::NotFound);
  EXPECT_TRUE(host.statuses.empty());

  FakeChild unencodable;
  unencodable.launch = LaunchStatus::Unencodable;
  out = RunCmd(Command(), RunOptions{}, unencodable, host);
  EXPECT_EQ(out.text, "File or command not found");
  EXPECT_EQ(out.end, RunEnd::Unencodable);

  FakeChild noPipe;
  noPipe.launch = LaunchStatus::PipeFailed;
  noPipe.launchError = 8;
  out = RunCmd(Command(), RunOptions{}, noPipe, host);
  EXPECT_EQ(out.text, "CreatePipe failed. Error: 8.");
  EXPECT_EQ(out.end, RunEnd::PipeFailed);
  EXPECT_EQ(out.systemError, 8u);
}

TEST(RunCmd, CollectsCleanedChunksAndShowsProgress) {
  FakeChild child;
  child.exit = {ChildExit::Exited, 0};
  child.script = {Out("  MEncoder\0 start \n"s), Out("Pos: 1.0s 25f ( 4%) 9fps\r"),
                  Out("Pos: 1.1s 26f ( 4%) 9fps\r"), Out("Pos: 2.0s 50f ( 9%) 9fps\r")};
  RecordingHost host;
  RunOutcome out = RunCmd(Command(), RunOptions{}, child, host);
  EXPECT_EQ(out.end, RunEnd::OutputEnded);
  EXPECT_EQ(out.text,
            "MEncoder start \nPos: 1.0s 25f ( 4%) 9fps\rPos: 1.1s 26f ( 4%) 9fps\r"
            "Pos: 2.0s 50f ( 9%) 9fps\r");
  // The tail keeps the blanks the chunks lose, so words split by a read
  // still read as the encoder wrote them.
  EXPECT_EQ(out.tail,
            "  MEncoder start \nPos: 1.0s 25f ( 4%) 9fps\rPos: 1.1s 26f ( 4%) 9fps\r"
            "Pos: 2.0s 50f ( 9%) 9fps\r");
  // The same progress twice sets the status once.
  EXPECT_EQ(host.statuses, (std::vector<std::string>{"正在转换, 已转换 4%.", "正在转换, 已转换 9%."}));
  EXPECT_EQ(out.exit.kind, ChildExit::Exited);
  EXPECT_EQ(child.closes, 1);
  EXPECT_GE(host.events, 4);
}

TEST(RunCmd, ClipProgressCountsTheClip) {
  // The encoder's percentage is its place in the whole input; a clip shows
  // its "Pos:" seconds against the clip's length. Lines split by reads.
  FakeChild child;
  child.script = {Out("Pos:   0.0s      1f (29%)  0.00fps\rPos:   0.4s     11f (3"),
                  Out("0%)  0.00fps\rPos:   2"), Out(".5s     63f (41%)  0.00fps\r"),
                  Out("Pos:  10.0s    252f (81%)  0.00fps\rPos:  10.1s    253f (81%)\r")};
  RecordingHost host;
  RunOptions options;
  options.clipSeconds = 10;
  RunCmd(Command(), options, child, host);
  EXPECT_EQ(host.statuses, (std::vector<std::string>{"正在转换, 已转换 0%.", "正在转换, 已转换 4%.",
                                                     "正在转换, 已转换25%.",
                                                     "正在转换, 已转换100%."}));
}

TEST(RunCmd, ReadsInChunksOfTheAskedSize) {
  FakeChild child;
  child.script = {Out(std::string(1000, 'a'))};
  RecordingHost host;
  RunOptions options;
  options.chunkSize = 256;
  RunOutcome out = RunCmd(Command(), options, child, host);
  EXPECT_EQ(out.text.size(), 1000u);
  EXPECT_EQ(child.reads, 4);
}

TEST(RunCmd, AbortSeenAfterTheChunkItWasServedIn) {
  FakeChild child;
  RecordingHost host;
  child.script = {Out("one 1f ( 1%)"), Out("two", [&] { host.abort = true; }), Out("three")};
  child.exit = {ChildExit::Running, 0};
  RunOutcome out = RunCmd(Command(), RunOptions{}, child, host);
  EXPECT_EQ(out.end, RunEnd::Aborted);
  EXPECT_EQ(out.text, "one 1f ( 1%)two");  // the chunk of the abort is kept
  EXPECT_EQ(child.closes, 1);
}

TEST(RunCmd, AbortServedWhileTheChildIsSilent) {
  FakeChild child;
  RecordingHost host;
  child.exit = {ChildExit::Running, 0};
  child.script = {Out("start"), Quiet(), Quiet([&] { host.abort = true; }), Quiet(), Out("late")};
  RunOutcome out = RunCmd(Command(), RunOptions{}, child, host);
  EXPECT_EQ(out.end, RunEnd::Aborted);
  EXPECT_EQ(out.text, "start");
}

TEST(RunCmd, KeepAllOffKeepsOnlyTheTail) {
  FakeChild child;
  for (int i = 0; i < 200; ++i) child.script.push_back(Out(std::string(255, 'x') + "\n"));
  child.script.push_back(Out("Cannot open file/device."));
  RecordingHost host;
  RunOptions options;
  options.keepAll = false;
  options.tailBytes = 1000;
  RunOutcome out = RunCmd(Command(), options, child, host);
  EXPECT_EQ(out.text, "");
  // The newest 1000 bytes, less the part of a line they begin with.
  EXPECT_EQ(out.tail, std::string(255, 'x') + "\n" + std::string(255, 'x') + "\n" +
                          std::string(255, 'x') + "\nCannot open file/device.");
}

TEST(RunCmd, StopsWhenTheChildIsGoneButThePipeStaysOpen) {
  // Something the child started holds the pipe: after the child exits and
  // the pipe stays quiet for the grace time, the run ends.
  FakeChild child;
  child.exit = {ChildExit::Exited, 0};
  child.exitedWhileScriptRuns = true;
  child.idleSleepMs = 5;
  child.script.push_back(Out("done"));
  for (int i = 0; i < 100000; ++i) child.script.push_back(Quiet());
  RecordingHost host;
  RunOptions options;
  options.exitGraceMs = 50;
  RunOutcome out = RunCmd(Command(), options, child, host);
  EXPECT_EQ(out.end, RunEnd::OutputEnded);
  EXPECT_EQ(out.text, "done");
  EXPECT_GT(child.script.size(), 99000u);
}

TEST(RunCmd, TimeLimitAppliesWhileSilent) {
  FakeChild child;
  child.exit = {ChildExit::Running, 0};
  child.idleSleepMs = 20;
  child.script.push_back(Out("hello"));
  for (int i = 0; i < 1000; ++i) child.script.push_back(Quiet());  // 20 s of silence
  RecordingHost host;
  RunOptions options;
  options.timeoutSecs = 1;
  auto begin = std::chrono::steady_clock::now();
  RunOutcome out = RunCmd(Command(), options, child, host);
  auto took = std::chrono::steady_clock::now() - begin;
  EXPECT_EQ(out.end, RunEnd::TimedOut);
  EXPECT_EQ(out.text, "Timeout");
  EXPECT_LT(took, std::chrono::seconds(10));
}

TEST(RunCmd, ChildThatNeitherWritesNorExitsAtItsEndIsLeft) {
  // idleSleepMs 10: each Quiet() step is 10 ms of silence; the limit is 200 ms.
  auto silence = [](FakeChild& child, int steps) {
    for (int i = 0; i < steps; ++i) child.script.push_back(Quiet());
  };
  RunOptions options;
  options.hungAfterEndMs = 200;

  // The summary's first words cut by a chunk boundary, then silence.
  FakeChild hung;
  hung.exit = {ChildExit::Running, 0};
  hung.idleSleepMs = 10;
  hung.script = {Out("Pos: 6.9s 173f (55%)\r\nVid"), Out("eo stream: 1 kbit/s size: 5 bytes\n")};
  silence(hung, 1000);
  RecordingHost host;
  auto begin = std::chrono::steady_clock::now();
  RunOutcome out = RunCmd(Command(), options, hung, host);
  auto took = std::chrono::steady_clock::now() - begin;
  EXPECT_EQ(out.end, RunEnd::Hung);
  EXPECT_EQ(out.exit.kind, ChildExit::Running);
  EXPECT_GE(took, std::chrono::milliseconds(200));
  EXPECT_LT(took, std::chrono::seconds(2));
  EXPECT_GT(host.events, 5);  // the window was served while it waited
  EXPECT_EQ(hung.closes, 1);

  // No summary, but its place in the input at the end: the encoder's own
  // transport-stream demuxer stays there, spinning, after some clips.
  FakeChild spinning;
  spinning.exit = {ChildExit::Running, 0};
  spinning.idleSleepMs = 10;
  spinning.script = {Out("Pos:   5.4s    248f (99%)  0.00fps Trem:   0min   0mb  A-V:-0.034 [61:106]\r\n"
                         "TS_PARSE: COULDN'T SYNC\n")};
  silence(spinning, 1000);
  EXPECT_EQ(RunCmd(Command(), options, spinning, host).end, RunEnd::Hung);

  // Silence short of the end is no hang: an encoder may think for long.
  FakeChild thinking;
  thinking.exit = {ChildExit::Running, 0};
  thinking.idleSleepMs = 10;
  thinking.script = {Out("Pos: 1.0s 25f ( 9%)\r")};
  silence(thinking, 25);
  EXPECT_EQ(RunCmd(Command(), options, thinking, host).end, RunEnd::OutputEnded);

  // Output after the summary restarts the wait; an exit ends the run as usual.
  FakeChild slow;
  slow.exit = {ChildExit::Exited, 0};
  slow.idleSleepMs = 10;
  slow.script = {Out("Audio stream: 1 kbit/s size: 5 bytes 1.0 secs\n")};
  for (int i = 0; i < 5; ++i) {
    silence(slow, 3);
    slow.script.push_back(Out("Exiting...\n"));
  }
  out = RunCmd(Command(), options, slow, host);
  EXPECT_EQ(out.end, RunEnd::OutputEnded);
  EXPECT_EQ(out.exit.kind, ChildExit::Exited);

  // No limit when it is 0.
  FakeChild patient;
  patient.exit = {ChildExit::Running, 0};
  patient.idleSleepMs = 10;
  patient.script = {Out("Video stream: 1 kbit/s size: 5 bytes\n")};
  silence(patient, 25);
  options.hungAfterEndMs = 0;
  EXPECT_EQ(RunCmd(Command(), options, patient, host).end, RunEnd::OutputEnded);
}

TEST(RunCmd, NoTimeLimitWhenZero) {
  FakeChild child;
  child.script = {Out("a"), Quiet(), Out("b")};
  RecordingHost host;
  RunOptions options;
  options.timeoutSecs = 0;
  EXPECT_EQ(RunCmd(Command(), options, child, host).text, "ab");
}

}  // namespace
}  // namespace vorelda
