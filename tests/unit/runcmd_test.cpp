#include "encoder/runcmd.h"

#include <gtest/gtest.h>

#include <functional>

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
  std::function<uint64_t()> bytes = [] { return uint64_t{0}; };  // the output file's size
  double seconds = 0;                                           // the MP3's playing time
  uint64_t OutputBytes() override { return bytes(); }
  double OutputSeconds() override { return seconds; }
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
  // Each Quiet() step is 10 ms of silence.
  struct Case {
    const char* name;
    ChildExit::Kind kind;
    std::vector<std::string> outputs;
    int gap;    // quiet steps between two outputs
    int after;  // quiet steps after the last
    int limitMs;
    RunEnd end;
  };
  // Its last status lines, read at once, and the words after them.
  const std::string spin =
      "Pos:   5.4s    247f (98%)  0.00fps Trem:   0min   0mb  A-V:-0.032 [61:106]\r"
      "Pos:   5.4s    248f (99%)  0.00fps Trem:   0min   0mb  A-V:-0.034 [61:106]\r\n"
      "TS_PARSE: COULDN'T SYNC\n";
  const Case cases[] = {
      {"the summary's first words cut by a chunk boundary", ChildExit::Running,
       {"Pos: 6.9s 173f (55%)\r\nVid", "eo stream: 1 kbit/s size: 5 bytes\n"}, 3, 1000, 200,
       RunEnd::Hung},
      // The encoder's own transport-stream demuxer stays there after some clips.
      {"no summary, but its place in the input at the end", ChildExit::Running, {spin}, 0, 1000,
       200, RunEnd::Hung},
      {"silence short of the end: an encoder may think for long", ChildExit::Running,
       {"Pos: 1.0s 25f ( 9%)\r"}, 0, 25, 200, RunEnd::OutputEnded},
      {"output after the summary restarts the wait", ChildExit::Exited,
       {"Audio stream: 1 kbit/s size: 5 bytes 1.0 secs\n", "Exiting", "...", "\n"}, 15, 0, 300,
       RunEnd::OutputEnded},
      {"no limit when it is 0", ChildExit::Running, {spin}, 0, 25, 0, RunEnd::OutputEnded},
  };
  for (const Case& c : cases) {
    FakeChild child;
    child.exit = {c.kind, 0};
    child.idleSleepMs = 10;
    for (const std::string& bytes : c.outputs) {
      if (!child.script.empty())
        for (int i = 0; i < c.gap; ++i) child.script.push_back(Quiet());
      child.script.push_back(Out(bytes));
    }
    for (int i = 0; i < c.after; ++i) child.script.push_back(Quiet());
    RunOptions options;
    options.hungAfterEndMs = c.limitMs;
    RecordingHost host;
    auto begin = std::chrono::steady_clock::now();
    RunOutcome out = RunCmd(Command(), options, child, host);
    auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(out.end, c.end) << c.name;
    EXPECT_EQ(child.closes, 1) << c.name;
    if (c.end != RunEnd::Hung) continue;
    EXPECT_EQ(out.exit.kind, ChildExit::Running) << c.name;
    EXPECT_GE(took, std::chrono::milliseconds(200)) << c.name;
    EXPECT_LT(took, std::chrono::seconds(2)) << c.name;
    EXPECT_GT(host.events, 5) << c.name << ": the window was served while it waited";
  }
}

// A child that stays silent and does not exit: once its clip's file holds
// the clip, it is taken for spinning at its end; a file that neither grows
// nor is talked about for stalledMs, for stuck.
TEST(RunCmd, SilentChildJudgedByItsFile) {
  const struct {
    const char* name;
    double clip;
    double fileSeconds;
    bool fileGrows;
    long stalledMs;
    RunEnd end;
  } cases[] = {
      {"the whole clip written", 7, 7.0008, false, 0, RunEnd::Hung},
      {"a frame short of it is the encoder's rounding", 7, 6.95, false, 0, RunEnd::Hung},
      {"the clip not written yet", 7, 3, false, 0, RunEnd::OutputEnded},
      {"no clip: no file to judge by", 0, 7, false, 0, RunEnd::OutputEnded},
      {"a file that does not grow", 0, 0, false, 300, RunEnd::Stalled},
      {"a file that grows", 0, 0, true, 300, RunEnd::OutputEnded},
  };
  for (const auto& c : cases) {
    FakeChild child;
    child.exit = {ChildExit::Running, 0};
    child.idleSleepMs = 10;
    child.script.push_back(Out("Pos: 1.0s 25f (20%)\r"));
    for (int i = 0; i < 80; ++i) child.script.push_back(Quiet());  // some 0.8 s
    RecordingHost host;
    host.seconds = c.fileSeconds;
    uint64_t size = 0;
    if (c.fileGrows) host.bytes = [&size] { return size += 100; };
    RunOptions options;
    options.clipSeconds = c.clip;
    options.hungAfterEndMs = 200;
    options.stalledMs = c.stalledMs;
    options.fileLookMs = 50;
    RunOutcome out = RunCmd(Command(), options, child, host);
    EXPECT_EQ(out.end, c.end) << c.name;
  }
}

TEST(RunCmd, WindowServedEveryFewReadsWhileOutputStreamsAndAtEveryWait) {
  struct Case {
    const char* name;
    int serveEveryMs;
    int events;
  };
  const Case cases[] = {
      // 20 reads and one wait while the child is silent.
      {"after every read", 0, 21},
      // The first read serves it; the silence too; the reads after it come
      // too soon.
      {"once a minute while output streams", 60000, 2},
  };
  for (const Case& c : cases) {
    FakeChild child;
    for (int i = 0; i < 10; ++i) child.script.push_back(Out("Pos: 1.0s 25f ( 4%)\r"));
    child.script.push_back(Quiet());
    for (int i = 0; i < 10; ++i) child.script.push_back(Out("Pos: 2.0s 50f ( 9%)\r"));
    RecordingHost host;
    RunOptions options;
    options.serveEveryMs = c.serveEveryMs;
    RunOutcome out = RunCmd(Command(), options, child, host);
    EXPECT_EQ(host.events, c.events) << c.name;
    // Each read is still a read of its own, and shown.
    EXPECT_EQ(child.reads, 20) << c.name;
    EXPECT_EQ(host.statuses.size(), 2u) << c.name;
    EXPECT_EQ(out.end, RunEnd::OutputEnded) << c.name;
  }
  // An abort asked for while the child is silent is served there.
  FakeChild child;
  RecordingHost host;
  child.exit = {ChildExit::Running, 0};
  child.script = {Out("a"), Out("b"), Quiet([&] { host.abort = true; }), Out("never")};
  RunOptions options;
  options.serveEveryMs = 60000;
  EXPECT_EQ(RunCmd(Command(), options, child, host).end, RunEnd::Aborted);
  EXPECT_EQ(child.reads, 2);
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
