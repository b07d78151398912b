/*
 * Tests the Controller, which runs one encoder job per Start. Start checks the job, launches a
 * child through ControllerPlatform, reads the child's output to update the window's status and
 * tooltip, judges how the run ended, and on success adds a header to the MP3. FakePlatform records
 * every call the controller makes. It also lets a test script each new child, hook ProcessEvents
 * to call back into the controller mid-run, and set the output file's facts, its measured MP3
 * length and the header result. Each test builds a fresh platform and controller, lets Start run
 * to its end, then checks the recorded statuses, kills, busy flags, headers and commands.
 */
#include "window/controller.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fake_child.h"

namespace vorelda {
namespace {

using testing::FakeChild;
using testing::Out;
using testing::Quiet;

// Records what the controller asks of the window and the system.
struct FakePlatform : ControllerPlatform {
  std::vector<std::string> statuses;
  std::vector<bool> busy;
  std::vector<std::string> kills;
  std::vector<EncoderCommand> commands;
  FileFacts output{FileState::HasData, 1000};
  std::vector<std::string> tips;
  std::function<void(FakeChild&)> script;  // fills each new child's script
  // Called on each ProcessEvents, which the controller calls while a run goes on. Tests use it to
  // Abort or to Start again mid-run.
  std::function<void()> onEvents;
  // Counts NewChild calls, so zero means Start refused the job before launching anything.
  int children = 0;
  HeaderResult header = HeaderResult::Written;
  std::vector<std::string> headers;  // the files given a header
  std::vector<EncoderTag> tags;

  void SetStatus(const std::string& text) override { statuses.push_back(text); }
  void SetStatusTip(const std::string& text) override { tips.push_back(text); }
  void SetBusy(bool b) override { busy.push_back(b); }
  void ProcessEvents() override {
    if (onEvents) onEvents();
  }
  // Each child records the command it is launched with before running the scripted fake behaviour.
  std::unique_ptr<Child> NewChild() override {
    ++children;
    auto child = std::make_unique<RecordingChild>(*this);
    if (script) script(*child);
    return child;
  }
  void KillProc(const std::string& name) override { kills.push_back(name); }
  // A Windows tools folder for the command line, a POSIX program path for argv, and the process
  // name that KillProc receives.
  EncoderLocation Encoder() override { return {"C:\\t", "/opt/t/mencoder", "mencoder.exe"}; }
  // Every path asked about gets the same facts.
  FileFacts OutputFile(const std::string&) override { return output; }
  std::vector<uint64_t> cuts;  // the frame counts the output was cut to
  HeaderResult AddInfoHeader(const std::string& path, const EncoderTag& encoder,
                             uint64_t keepFrames) override {
    // Only a real cut is recorded; kAllFrames means the whole file is kept.
    if (keepFrames != kAllFrames) cuts.push_back(keepFrames);
    headers.push_back(path);
    tags.push_back(encoder);
    return header;
  }
  Mp3Length mp3;  // what every output holds; no frames unless a test says so
  Mp3Length MeasureMp3(const std::string&) override { return mp3; }

  struct RecordingChild : FakeChild {
    explicit RecordingChild(FakePlatform& p) : platform(p) {}
    LaunchStatus Launch(const EncoderCommand& c, unsigned long* e) override {
      platform.commands.push_back(c);
      return FakeChild::Launch(c, e);
    }
    FakePlatform& platform;
  };

  // Empty when no status was set, so tests can compare the last status without checking the size
  // first.
  std::string Last() const { return statuses.empty() ? "" : statuses.back(); }
};

// Defaults to the full form, with start 1 and length 60.
EncoderJob Job(int clip = 0, std::string start = "1", std::string length = "60") {
  return {"C:\\v\\a.flv", "C:\\v\\a.flv.mp3", clip, std::move(start), std::move(length)};
}

TEST(Controller, FinishedRun) {
  FakePlatform p;
  p.script = [](FakeChild& c) { c.script = {Out("Pos: 1.8s 45f ( 3%)\r"), Out("done")}; };
  Controller ctl(p);
  ctl.Load();
  ctl.Start(Job(1));
  // 1.8 s of the 60-second clip.
  EXPECT_EQ(p.statuses,
            (std::vector<std::string>{"开始转换到mp3", "正在转换, 已转换 3%.", "转换完成!!!"}));
  // The process name is killed once after a run, even one that finished.
  EXPECT_EQ(p.kills, std::vector<std::string>{"mencoder.exe"});
  EXPECT_EQ(p.busy, (std::vector<bool>{true, false}));
  // The finished MP3 gets its header, which says the encoder's delay.
  EXPECT_EQ(p.headers, std::vector<std::string>{"C:\\v\\a.flv.mp3"});
  ASSERT_EQ(p.tags.size(), 1u);
  // The header's tag carries the encoder's delay of 576.
  EXPECT_EQ(p.tags[0].delay, 576);
  ASSERT_EQ(p.commands.size(), 1u);
  EXPECT_EQ(p.commands[0].cmdLine,
            R"("C:\t\mencoder.exe" -oac mp3lame -ovc copy -of rawaudio  -ss 1 -endpos 60 "C:\v\a.flv"  -o "C:\v\a.flv.mp3")");
  EXPECT_EQ(p.commands[0].argv.front(), "/opt/t/mencoder");
  EXPECT_FALSE(ctl.Running());
}

// The child never exits on its own. The second ProcessEvents calls Abort, which ends the run as
// Aborted, after which Aborted() reports -1 and no header is written.
TEST(Controller, AbortDuringRun) {
  FakePlatform p;
  Controller ctl(p);
  int events = 0;
  p.onEvents = [&] {
    if (++events == 2) ctl.Abort();
  };
  p.script = [](FakeChild& c) {
    c.exit = {ChildExit::Running, 0};
    c.script = {Out("a"), Quiet(), Quiet(), Out("never")};
  };
  ctl.Start(Job());
  EXPECT_EQ(p.Last(), "转换中止!!!");
  EXPECT_EQ(ctl.Aborted(), -1);
  // Once by Abort, once after the run.
  EXPECT_EQ(p.kills.size(), 2u);
  EXPECT_EQ(ctl.LastRun().end, RunEnd::Aborted);
  EXPECT_TRUE(p.headers.empty()) << "an aborted run's file is left as it is";
}

// Abort while idle still kills the process name but sets no status. The next Start resets
// Aborted() to 0 and the run finishes normally.
TEST(Controller, AbortWhileIdleThenStartRunsToTheEnd) {
  FakePlatform p;
  p.script = [](FakeChild& c) { c.script = {Out("x"), Out("y")}; };
  Controller ctl(p);
  ctl.Abort();
  EXPECT_EQ(ctl.Aborted(), -1);
  EXPECT_TRUE(p.statuses.empty());
  EXPECT_EQ(p.kills.size(), 1u);
  ctl.Start(Job());
  EXPECT_EQ(ctl.Aborted(), 0);
  EXPECT_EQ(p.Last(), "转换完成!!!");
}

// A Start made from ProcessEvents during a run is ignored: only one child is made and the start
// status appears once.
TEST(Controller, SecondStartDuringRunStartsNothing) {
  FakePlatform p;
  Controller ctl(p);
  p.onEvents = [&] { ctl.Start(Job()); };
  p.script = [](FakeChild& c) { c.script = {Out("a"), Quiet(), Out("b")}; };
  ctl.Start(Job());
  EXPECT_EQ(p.children, 1);
  EXPECT_EQ(p.Last(), "转换完成!!!");
  EXPECT_EQ(std::count(p.statuses.begin(), p.statuses.end(), "开始转换到mp3"), 1);
}

// How the encoder ends a run: its exit code and its last words.
std::function<void(FakeChild&)> Ends(int code, std::string words) {
  return [code, words](FakeChild& c) {
    c.script = {Out(words)};
    c.exit = {ChildExit::Exited, code};
  };
}

// The audio size, 294622 bytes, is what the output must hold at exit 0. A smaller file means the
// write stopped short.
const char kSummary[] =
    "Video stream:  234.160 kbit/s  (29269 B/s)  size: 585399 bytes  20.000 secs  500 frames\n\n"
    "Audio stream:  117.484 kbit/s  (14685 B/s)  size: 294622 bytes  20.062 secs\n";

// Launch failures come first: a missing encoder or a pipe error, with its code. A non-zero exit is
// a failure whatever the file holds, and known last words pick the reason, or the code is shown.
// At exit 0, a missing or empty output fails. A summary with no audio stream means no sound track,
// and the summary's audio size must be reached. Error words alone, with exit 0, leave the run
// finished.
TEST(Controller, FailuresAreNotReportedAsSuccess) {
  struct Case {
    const char* name;
    std::function<void(FakeChild&)> child;
    FileFacts output;
    std::string status;
  };
  const FileFacts none{FileState::Missing, 0};
  const FileFacts empty{FileState::Empty, 0};
  const FileFacts whole{FileState::HasData, 294622};
  const Case cases[] = {
      {"encoder missing", [](FakeChild& c) { c.launch = LaunchStatus::NotFound; }, none,
       "转换失败!!! 找不到mencoder"},
      {"pipe failed",
       [](FakeChild& c) {
         c.launch = LaunchStatus::PipeFailed;
         // The launch error code appears in the failure status.
         c.launchError = 8;
       },
       none, "转换失败!!! 无法创建管道 (错误 8)"},
      {"non-zero exit, unknown words", Ends(1, "something broke\n"), whole,
       "转换失败!!! mencoder出错 (代码 1)"},
      {"killed from outside",
       [](FakeChild& c) { c.exit = {ChildExit::Signaled, 9}; },
       whole, "转换失败!!! mencoder异常终止 (信号 9)"},
      {"exit 0 without output file", [](FakeChild&) {}, none, "转换失败!!! 没有生成输出文件"},
      {"exit 0 with empty output file", [](FakeChild&) {}, empty, "转换失败!!! 输出文件为空"},
      {"exit 0 with output", [](FakeChild&) {}, {FileState::HasData, 1}, "转换完成!!!"},
      // What the encoder said decides the reason.
      {"input missing",
       Ends(1, "File not found: 'a.flv'\nFailed to open a.flv.\nCannot open file/device.\n\nExiting...\n"),
       none, "转换失败!!! 无法打开输入视频"},
      {"not a video", Ends(1, "Cannot open demuxer.\n\nExiting...\n"), none,
       "转换失败!!! 无法识别的视频格式"},
      {"a kind of file it knows, with damaged headers",
       Ends(1, "[matroska,webm @ 0x1]EBML header parsing failed\n"
               "LAVF_header: av_open_input_stream() failed\n"
               "Cannot open demuxer.\n\nExiting...\n"),
       none, "转换失败!!! 文件已损坏, 无法读取"},
      {"headers without a stream",
       Ends(1, "LAVF: no audio or video headers found - broken file?\n"
               "Cannot open demuxer.\n\nExiting...\n"),
       none, "转换失败!!! 文件已损坏, 无法读取"},
      {"output folder read-only",
       Ends(1, "File not found: 'o.mp3'\nFailed to open o.mp3.\nCannot open output file 'o.mp3'.\n"),
       none, "转换失败!!! 无法写入输出文件"},
      {"no sound track",
       Ends(0, "Video stream:  229.470 kbit/s  (28683 B/s)  size: 143419 bytes  5.000 secs  125 frames\n"),
       empty, "转换失败!!! 视频没有音轨"},
      {"disk full: fewer bytes than the summary", Ends(0, kSummary), {FileState::HasData, 102400},
       "转换失败!!! 输出不完整, 磁盘可能已满"},
      {"disk full before the first byte", Ends(0, kSummary), empty,
       "转换失败!!! 输出不完整, 磁盘可能已满"},
      {"all the summary's bytes", Ends(0, kSummary), whole, "转换完成!!!"},
      {"sound without video",
       Ends(1, "[lavf] stream 0: audio (aac), -aid 0, -alang und\nVideo stream is mandatory!\n\nExiting...\n"),
       none, "转换失败!!! 没有视频流, 此编码器不支持"},
      {"words without the exit code they go with", Ends(0, "Cannot open demuxer.\n"),
       {FileState::HasData, 5}, "转换完成!!!"},
  };
  for (const auto& c : cases) {
    FakePlatform p;
    p.script = c.child;
    p.output = c.output;
    Controller ctl(p);
    ctl.Start(Job());
    EXPECT_EQ(p.Last(), c.status) << c.name;
    // Only a finished run's file gets a header.
    EXPECT_EQ(p.headers.size(), c.status == kStatusDone ? 1u : 0u) << c.name;
    EXPECT_FALSE(ctl.Running()) << c.name;
    // Busy ends false on every outcome here, launch failures included.
    EXPECT_EQ(p.busy.back(), false) << c.name;
  }
}

// The child stays running and silent after its summary. Each idle read sleeps 5 ms, so 1000 quiet
// steps last about 5 s, far past the 100 ms hungAfterEndMs. The controller therefore ends the run
// as Hung and reports a failure, though the summary was printed. The kill list holds the process
// name once.
TEST(Controller, EncoderThatHangsAfterItsSummaryIsEnded) {
  FakePlatform p;
  p.script = [](FakeChild& c) {
    c.exit = {ChildExit::Running, 0};
    c.idleSleepMs = 5;
    c.script = {Out("Pos: 6.9s 173f (99%)\r"), Out(kSummary)};
    for (int i = 0; i < 1000; ++i) c.script.push_back(Quiet());
  };
  Controller ctl(p);
  ctl.options.hungAfterEndMs = 100;
  ctl.Start(Job());
  EXPECT_EQ(ctl.LastRun().end, RunEnd::Hung);
  EXPECT_EQ(p.Last(), "转换失败!!! mencoder完成后未退出");
  EXPECT_EQ(p.kills, std::vector<std::string>{"mencoder.exe"});
  EXPECT_EQ(p.busy.back(), false);
}

// The header is tried once on a finished run, and every failing result still leaves the done
// status.
TEST(Controller, AHeaderThatCannotBeWrittenLeavesTheRunFinished) {
  for (HeaderResult result : {HeaderResult::NotCleanAudio, HeaderResult::ReadFailed, HeaderResult::WriteFailed,
                              HeaderResult::ReplaceFailed, HeaderResult::HasHeader}) {
    FakePlatform p;
    p.header = result;
    Controller ctl(p);
    ctl.Start(Job());
    EXPECT_EQ(p.headers.size(), 1u);
    EXPECT_EQ(p.Last(), "转换完成!!!");
  }
}

TEST(Controller, StatusTipHoldsTheEncodersLastWords) {
  FakePlatform p;
  Controller ctl(p);
  // The progress segment from Pos up to its CR is left out of the tip, and the final newline is
  // trimmed.
  p.script = Ends(1, "MEncoder\nPos: 1.0s 1f ( 1%)\rFailed to open a.flv.\nCannot open file/device.\n");
  ctl.Start(Job());
  // Cleared as the run starts, then the words without the progress.
  EXPECT_EQ(p.tips, (std::vector<std::string>{"", "MEncoder\nFailed to open a.flv.\nCannot open file/device."}));

  // A run with no words leaves the tip empty at its end.
  p.script = Ends(0, "");
  ctl.Start(Job());
  EXPECT_EQ(p.tips.back(), "");
}

// In a clip run the share comes from Pos over the clip length, not from the encoder's figure. Here
// 0, 15 and 30 s of a 30-second clip give 0%, 50% and 100%, while the encoder says 29%, 40% and
// 52%.
TEST(Controller, ClipProgressCountsTheClipLength) {
  FakePlatform p;
  p.script = [](FakeChild& c) {
    c.script = {Out("Pos:   0.0s      1f (29%)\r"), Out("Pos:  15.0s    376f (40%)\r"),
                Out("Pos:  30.0s    751f (52%)\r")};
  };
  Controller ctl(p);
  ctl.Start(Job(1, "60", "30"));
  EXPECT_EQ(p.statuses, (std::vector<std::string>{"开始转换到mp3", "正在转换, 已转换 0%.",
                                                  "正在转换, 已转换50%.", "正在转换, 已转换100%.",
                                                  "转换完成!!!"}));
  // A whole-file run shows the encoder's own figure.
  FakePlatform whole;
  whole.script = p.script;
  Controller other(whole);
  other.Start(Job(0, "60", "30"));
  // Index 1 is the first progress status after the start status.
  EXPECT_EQ(whole.statuses[1], "正在转换, 已转换29%.");
}

// The encoder writes a status line a frame; the window's status line and
// its tooltip are set when their text changes, not for every read.
TEST(Controller, StatusAndTipSetOnlyWhenTheirTextChanges) {
  // 450 frames of 0.04 s, the percentage up by one every 100 frames, read
  // 256 bytes at a time as Start reads them: lines cut anywhere.
  std::string output = "MEncoder\n";
  for (int f = 1; f <= 450; ++f) {
    char line[96];
    // %2d pads one-digit percentages with a blank, the shape the scanner reads. Each line stays
    // under the 96-byte buffer.
    std::snprintf(line, sizeof line,
                  "Pos:%6.1fs %6df (%2d%%)  0.00fps Trem:   0min   0mb  A-V:0.000 [0:0]\r",
                  f * 0.04, f, f / 100);
    output += line;
  }
  output += "\nExiting... (End of file)\n";
  struct Case {
    const char* name;
    EncoderJob job;
    std::vector<std::string> statuses;
  };
  const Case cases[] = {
      {"whole file: the encoder's percentage", Job(0),
       {"开始转换到mp3", "正在转换, 已转换 0%.", "正在转换, 已转换 1%.", "正在转换, 已转换 2%.",
        "正在转换, 已转换 3%.", "正在转换, 已转换 4%.", "转换完成!!!"}},
      // 18 s of a 400-second clip: the seconds change every line, its share
      // every 4 s.
      {"clip: the share of its length", Job(1, "0", "400"),
       {"开始转换到mp3", "正在转换, 已转换 0%.", "正在转换, 已转换 1%.", "正在转换, 已转换 2%.",
        "正在转换, 已转换 3%.", "正在转换, 已转换 4%.", "转换完成!!!"}},
  };
  for (const Case& c : cases) {
    FakePlatform p;
    p.script = [&output](FakeChild& child) { child.script = {Out(output)}; };
    Controller ctl(p);
    ctl.Start(c.job);
    // Seven statuses for 450 lines show that repeated text is not set again: the start status,
    // five distinct shares, and the done status.
    EXPECT_EQ(p.statuses, c.statuses) << c.name;
    // Cleared as the run starts, then the encoder's words once at its end.
    EXPECT_EQ(p.tips, (std::vector<std::string>{"", "MEncoder\nExiting... (End of file)"})) << c.name;
  }
}

// Start refuses a clip whose length is not a positive finite number, or whose start is negative or
// infinite. A refused job makes no child and ends on a failure status. Starts that parse to 0
// (empty, letters, blanks) are accepted, and so is a hex start.
TEST(Controller, ClipValuesThatCannotGiveAClipAreRefused) {
  struct Case {
    const char* start;
    const char* length;
    bool refused;
  };
  const Case cases[] = {
      {"1", "60", false},  {"", "60", false},     {"abc", "5", false},  {"0", "0.5", false},
      {"1 0", "1", false}, {"&HFF", "10", false}, {"  ", "1", false},   {"1", "0", true},
      {"1", "", true},     {"1", "abc", true},    {"1", "-5", true},    {"1", "1e400", true},
      {"-5", "10", true},  {"1e400", "10", true}, {"1", "   ", true},   {"-0.001", "1", true},
  };
  for (const auto& c : cases) {
    FakePlatform p;
    Controller ctl(p);
    ctl.Start(Job(1, c.start, c.length));
    bool refused = p.children == 0;
    EXPECT_EQ(refused, c.refused) << "start '" << c.start << "' length '" << c.length << "'";
    // rfind at position 0 checks that the status begins with the failure prefix.
    if (refused) EXPECT_EQ(p.Last().rfind("转换失败!!! ", 0), 0u) << p.Last();
    EXPECT_FALSE(ctl.Running());
  }
  // The full form ignores the clip fields.
  FakePlatform p;
  Controller ctl(p);
  ctl.Start(Job(0, "-5", "abc"));
  EXPECT_EQ(p.children, 1);
}

// Names that a system's code page may lack (Korean, an emoji) and blanks:
// the command line carries them whole, nothing is refused or made before
// the run, and the encoder's words, naming them, reach the tooltip as they
// are.
TEST(Controller, AnyNameReachesTheEncoderWhole) {
  const std::string input = "C:\\V 目录\\歌曲 🎵 한국어.flv";
  const std::string output = input + ".mp3";
  FakePlatform p;
  p.output = {FileState::Missing, 0};
  p.script = Ends(1, "File not found: '" + input + "'\nFailed to open " + input +
                         ".\nCannot open file/device.\n");
  Controller ctl(p);
  ctl.Start({input, output, 0, "1", "60"});
  ASSERT_EQ(p.commands.size(), 1u);
  EXPECT_EQ(p.commands[0].cmdLine,
            "\"C:\\t\\mencoder.exe\" -oac mp3lame -ovc copy -of rawaudio \"" + input +
                "\"  -o \"" + output + "\"");
  // argv carries the output as its last item, unquoted.
  EXPECT_EQ(p.commands[0].argv.back(), output);
  EXPECT_EQ(p.Last(), "转换失败!!! 无法打开输入视频");
  EXPECT_EQ(p.tips.back(), "File not found: '" + input + "'\nFailed to open " + input +
                               ".\nCannot open file/device.");

  // The same controller runs a second job, this time a clip, whose options sit right before the
  // quoted input.
  p.output = {FileState::HasData, 1000};
  p.script = [](FakeChild& c) { c.script = {Out("Pos: 1.0s 1f ( 1%)\r")}; };
  ctl.Start({input, output, 1, "5", "7"});
  EXPECT_EQ(p.Last(), "转换完成!!!");
  ASSERT_EQ(p.commands.size(), 2u);
  EXPECT_NE(p.commands[1].cmdLine.find(" -ss 5 -endpos 7 \"" + input + "\"  -o \"" + output + "\""),
            std::string::npos)
      << p.commands[1].cmdLine;
}

// An empty output is one nobody chose: Start says to set it and runs nothing.
TEST(Controller, EmptyOutputIsRefusedWithItsOwnReason) {
  FakePlatform p;
  Controller ctl(p);
  EncoderJob job = Job();
  job.output.clear();
  ctl.Start(job);
  EXPECT_EQ(p.Last(), "转换失败!!! 请设置输出mp3路径");
  EXPECT_EQ(p.children, 0);
  // The job is refused before busy is ever set, so the busy list stays empty.
  EXPECT_TRUE(p.busy.empty());
}

// A clip's MP3 of 77 frames (2 s at 44.1 kHz), for clips asked longer and
// shorter: a longer file is cut to the clip, a shorter one says why.
TEST(Controller, ClipFileCheckedAgainstItsLength) {
  // 77 frames × 1152 samples / 44100 Hz is about 2.01 s. A 1 s clip keeps 39 frames (44100/1152 ≈
  // 38.3, rounded up), and the tip says the file was cut. A 3 s clip keeps the file and says it is
  // short, at 2.0 s. A single frame for a clip starting at 30 s means the start lay past the
  // video's end, and then no header is written.
  const struct {
    const char* length;
    uint64_t frames;
    const char* status;
    std::vector<uint64_t> cuts;
    size_t headers;
  } cases[] = {
      {"2", 77, "转换完成!!!", {}, 1},
      {"1", 77, "转换完成!!!", {39}, 1},
      {"3", 77, "转换完成!!! 视频较短, 片段仅2.0秒", {}, 1},
      {"5", 1, "转换失败!!! 开始时间超出视频长度", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    FakePlatform p;
    p.mp3.readable = true;
    p.mp3.onlyFrames = true;
    p.mp3.frames = c.frames;
    p.mp3.sampleRate = 44100;
    p.mp3.samplesPerFrame = 1152;
    // A summary of 500 audio bytes, below the fake output's default 1000, so the size check passes
    // and the length check decides.
    p.script = [](FakeChild& child) { child.script = {Out("Audio stream: 1 kbit/s size: 500 bytes\n")}; };
    Controller ctl(p);
    ctl.Start(Job(1, "30", c.length));
    EXPECT_EQ(p.Last(), c.status);
    EXPECT_EQ(p.cuts, c.cuts);
    EXPECT_EQ(p.headers.size(), c.headers);
    ASSERT_FALSE(p.tips.empty());
    if (!c.cuts.empty()) EXPECT_NE(p.tips.back().find("已截到片段长度"), std::string::npos);
  }
}

// The encoder writes the whole clip, then neither writes nor exits: it is
// ended, and its file is the run's result.
TEST(Controller, AnEncoderSpinningAfterAWholeClipIsEndedAndTheClipKept) {
  FakePlatform p;
  p.mp3.readable = true;
  p.mp3.onlyFrames = true;
  p.mp3.frames = 268;  // 7 s at 44.1 kHz
  p.mp3.sampleRate = 44100;
  p.mp3.samplesPerFrame = 1152;
  p.script = [](FakeChild& c) {
    c.exit = {ChildExit::Running, 0};
    c.idleSleepMs = 10;
    c.script = {Out("Pos: 4.9s 121f (75%)\r")};
    for (int i = 0; i < 1000; ++i) c.script.push_back(Quiet());
  };
  Controller ctl(p);
  // Each idle read sleeps 10 ms, so 1000 quiet steps last about 10 s, far past the 200 ms limit,
  // and the controller ends the run itself.
  ctl.options.hungAfterEndMs = 200;
  ctl.options.fileLookMs = 50;
  ctl.Start(Job(1, "5", "7"));
  EXPECT_EQ(ctl.LastRun().end, RunEnd::Hung);
  // Unlike the hung run after a summary, this one ends done, because 268 frames × 1152 / 44100 ≈
  // 7.0 s already hold the whole 7-second clip.
  EXPECT_EQ(p.Last(), "转换完成!!!");
  EXPECT_EQ(p.headers.size(), 1u);
  EXPECT_EQ(p.kills, std::vector<std::string>{"mencoder.exe"});
}

}  // namespace
}  // namespace vorelda
