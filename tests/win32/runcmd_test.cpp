// The captured run with the real Windows child process, against the
// stand-in encoder.
#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "encoder/child.h"
#include "encoder/chunk.h"
#include "encoder/cmdline.h"
#include "encoder/locate.h"
#include "encoder/runcmd.h"
#include "encoder_test_procs.h"
#include "system/text_win32.h"

namespace vorelda {
namespace {

using namespace vorelda::testing;
using Clock = std::chrono::steady_clock;

// The replay test checks the child's raw reads against these bytes, so they must match the replay
// scenario's output byte for byte.
const unsigned char kTranscriptBytes[] = {
#include "encoder_transcript.inc"
};
// The explicit length keeps any zero bytes in the string instead of stopping at the first one.
const std::string kTranscript(reinterpret_cast<const char*>(kTranscriptBytes),
                              sizeof(kTranscriptBytes));

// Passes everything to the real child and keeps what each read returned.
class RecordingChild : public Child {
 public:
  // Owns the real child through inner_ and forwards every call to it, recording only on the way
  // through.
  RecordingChild() : inner_(NewChild()) {}
  // The launch count lets EmptyCommandStartsNothing prove that RunCmd never tried to start a
  // process.
  LaunchStatus Launch(const EncoderCommand& command, unsigned long* error) override {
    ++launches;
    return inner_->Launch(command, error);
  }
  WaitStatus Wait(int ms) override { return inner_->Wait(ms); }
  // Only reads that returned data are kept, so reads never holds an empty piece and total counts
  // exactly the bytes that came through the pipe.
  long Read(char* buffer, long size) override {
    long got = inner_->Read(buffer, size);
    if (got > 0) {
      reads.emplace_back(buffer, static_cast<size_t>(got));
      total += got;
    }
    return got;
  }
  ChildExit Status(int ms) override { return inner_->Status(ms); }
  void Close() override { inner_->Close(); }
  std::string Decode(std::string_view bytes) const override { return inner_->Decode(bytes); }

  // Joins the pieces in the order they were read, which gives back the child's whole output
  // stream.
  std::string Raw() const {
    std::string all;
    for (const std::string& r : reads) all += r;
    return all;
  }
  // What the run should collect: each read cleaned on its own.
  std::string Cleaned() const {
    // Cleaning each piece separately mirrors a run that cleans per read, so out.text can be
    // compared with this exactly.
    std::string all;
    for (const std::string& r : reads) all += Decode(CleanChunk(r));
    return all;
  }

  int launches = 0;
  long long total = 0;
  std::vector<std::string> reads;

 private:
  std::unique_ptr<Child> inner_;
};

// Stands in for the window: it counts event pumps, keeps every status text, and can request an
// abort once a set number of reads has been seen.
class RecordingHost : public RunHost {
 public:
  // Keeps a reference, so the child must outlive the host; in the fixture child_ is declared
  // before host_ and therefore is built first and destroyed last.
  explicit RecordingHost(const RecordingChild& child) : child_(child) {}
  void ProcessEvents() override {
    ++events;
    // The abort is checked when events are served and stays set once it has been reached; with
    // abortAfterReads at 1, the first pump after the first read aborts.
    if (abortAfterReads > 0 && child_.reads.size() >= abortAfterReads) aborted = true;
  }
  void SetStatus(const std::string& text) override { statuses.push_back(text); }
  bool AbortRequested() override { return aborted; }

  size_t abortAfterReads = 0;  // 0: never
  bool aborted = false;
  int events = 0;
  std::vector<std::string> statuses;

 private:
  const RecordingChild& child_;
};

class RunCmdTest : public ::testing::Test {
 protected:
  // Puts the fake encoder into the scratch folder, where MakeCmdLine(dir_.Path(), ...) points, and
  // clears both variables so no scenario or args file carries over from another test.
  void SetUp() override {
    dir_.CopyFake("mencoder.exe");
    job_.input = dir_.File("in.flv");
    job_.output = dir_.File("in.flv.mp3");
    SetEnv("VORELDA_FAKE_SCENARIO", "");
    SetEnv("VORELDA_FAKE_ARGS", "");
  }
  void TearDown() override {
    // Ends whatever the run left running, such as the silent or long children that timeout and
    // abort leave behind, and then any grandchild pids that were recorded.
    EndDescendants();
    for (DWORD pid : orphans_) EndProcessId(pid);
    SetEnv("VORELDA_FAKE_SCENARIO", "");
    SetEnv("VORELDA_FAKE_ARGS", "");
  }

  // The scenario goes into the environment before the launch, so each test picks the fake's
  // behaviour by name alone.
  RunOutcome Run(const std::string& scenario, RunOptions options = {}) {
    SetEnv("VORELDA_FAKE_SCENARIO", scenario);
    return RunLine(MakeCmdLine(dir_.Path(), job_), options);
  }
  RunOutcome RunLine(const std::string& cmdLine, RunOptions options = {}) {
    EncoderCommand command;
    command.cmdLine = cmdLine;
    // Only RunCmd itself is timed; seconds_ gives the upper and lower bounds that the timing tests
    // check.
    Clock::time_point began = Clock::now();
    RunOutcome out = RunCmd(command, options, child_, host_);
    seconds_ = std::chrono::duration<double>(Clock::now() - began).count();
    return out;
  }
  // Compares against the full status line that ProgressStatus builds, not just the bare
  // percentage.
  bool SawStatus(const std::string& progress) const {
    const auto& s = host_.statuses;
    return std::find(s.begin(), s.end(), ProgressStatus(progress)) != s.end();
  }

  ScratchDir dir_;
  EncoderJob job_;
  RecordingChild child_;
  RecordingHost host_{child_};
  double seconds_ = 0;
  std::vector<DWORD> orphans_;
};

TEST_F(RunCmdTest, ReplayedEncoderOutputIsCollectedCleanedAndShownAsProgress) {
  RunOutcome out = Run("replay");

  EXPECT_EQ(out.end, RunEnd::OutputEnded);
  EXPECT_EQ(out.exit.kind, ChildExit::Exited);
  EXPECT_EQ(out.exit.code, 0);
  // Nothing lost or doubled between the pipe and the reads.
  EXPECT_EQ(child_.Raw(), kTranscript);
  // More than four reads, each of at most 256 bytes, shows that the output came in several bounded
  // pieces rather than in one read.
  EXPECT_GT(child_.reads.size(), 4u);
  for (const std::string& r : child_.reads) EXPECT_LE(r.size(), 256u);
  EXPECT_EQ(out.text, child_.Cleaned());

  ASSERT_FALSE(host_.statuses.empty());
  // rfind with position 0 is a prefix test: every status has to start with the progress text.
  for (const std::string& s : host_.statuses) EXPECT_EQ(s.rfind("正在转换, 已转换", 0), 0u) << s;
  EXPECT_TRUE(SawStatus("42%"));
  EXPECT_TRUE(SawStatus("63%"));
  EXPECT_TRUE(SawStatus("85%"));
  // The last status shows the final percentage, so progress that reaches 100% is not overwritten
  // afterwards.
  EXPECT_EQ(host_.statuses.back(), ProgressStatus("100%"));
  EXPECT_EQ(ProbeFile(job_.output).state, FileState::HasData);
}

// The wide command line: names of the code page and outside it (Korean,
// an emoji), with blanks, reach the encoder exactly as they were given.
TEST_F(RunCmdTest, CommandLineReachesTheEncoderWhole) {
  for (const char* name : {"视频 一.flv", "노래 🎵 영상.flv"}) {
    SCOPED_TRACE(name);
    job_.input = dir_.File(name);
    job_.output = job_.input + ".mp3";
    // Clip mode 1 with a start and a length puts the clip arguments on the line as well, so they
    // are checked along with the names.
    job_.clipMode = 1;
    job_.startText = "2.5";
    job_.lengthText = "10";
    const std::string argsFile = dir_.File("args.txt");
    SetEnv("VORELDA_FAKE_ARGS", argsFile);

    RunOutcome out = Run("replay");

    EXPECT_EQ(out.end, RunEnd::OutputEnded);
    // The fake writes the command line it received into argsFile, and it must equal the built line
    // exactly.
    EXPECT_EQ(ReadWholeFile(argsFile), MakeCmdLine(dir_.Path(), job_));
    // The encoder wrote the file under the very name the user chose.
    EXPECT_EQ(ProbeFile(job_.output).state, FileState::HasData);
  }
}

// What the encoder's CommandLineToArgvW makes of the command line: the
// names whole, blanks and backslashes at their ends included.
TEST(MakeCmdLineTest, CommandLineToArgvWGivesTheNamesBack) {
  // The cases cover non-ANSI names, names ending in backslashes including a UNC path, empty names,
  // a name led by a dash, and a backslash before a blank.
  const struct {
    std::string folder, input, output;
  } cases[] = {
      {"C:\\程序 🎵", "C:\\V 目录\\歌曲 🎵 한국어.flv", "C:\\V 目录\\歌曲 🎵 한국어.flv.mp3"},
      {"C:\\t", "C:\\in\\", "\\\\server\\share\\\\"},
      {"C:\\t", "", ""},
      {"C:\\t", "-a.flv", "a b\\ c.mp3"},
  };
  for (const auto& c : cases) {
    // Each case is checked in both clip modes, because the argument list differs between them.
    for (int clip : {0, 1}) {
      EncoderJob job{c.input, c.output, clip, "5", "7"};
      const std::wstring line = Widen(MakeCmdLine(c.folder, job));
      int count = 0;
      LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
      ASSERT_NE(argv, nullptr);
      std::vector<std::string> got;
      for (int i = 0; i < count; ++i) got.push_back(Narrow(argv[i]));
      // The array from CommandLineToArgvW is a single local allocation that must be released with
      // LocalFree.
      LocalFree(argv);
      // MakeArgs is the reference: the program path is the folder plus mencoder.exe, and after it
      // come the job's arguments.
      std::vector<std::string> want = MakeArgs(c.folder + "\\mencoder.exe", job);
      // MakeArgs guards a dash-led name for POSIX; the line passes it as it is.
      if (!c.input.empty() && c.input[0] == '-') want[want.size() - 3] = c.input;
      EXPECT_EQ(got, want) << Narrow(line);
    }
  }
}

TEST_F(RunCmdTest, FailingEncoderGivesItsMessagesAndExitCode) {
  job_.input = dir_.File("缺少的 视频 🎵 한국.flv");
  // The input file is never created, so the fake takes the fail path and exits with code 1.
  RunOutcome out = Run("fail");

  EXPECT_EQ(out.end, RunEnd::OutputEnded);
  EXPECT_EQ(out.exit.kind, ChildExit::Exited);
  EXPECT_EQ(out.exit.code, 1);
  // The messages come on standard error, naming the path in UTF-8 as the
  // encoder took it from its wide command line; the result holds it whole.
  EXPECT_NE(out.text.find("File not found: '" + job_.input + "'"), std::string::npos) << out.text;
  EXPECT_NE(out.text.find("Cannot open file/device."), std::string::npos);
  // A failing run prints no progress lines, so the status is never set.
  EXPECT_TRUE(host_.statuses.empty());
  EXPECT_EQ(ProbeFile(job_.output).state, FileState::Missing);
}

TEST_F(RunCmdTest, EmptyCommandStartsNothing) {
  // RunCmd is called directly with an empty command; no launch and no event pump may happen.
  RunOutcome out = RunCmd(EncoderCommand{}, RunOptions{}, child_, host_);
  EXPECT_EQ(out.text, "");
  EXPECT_EQ(out.end, RunEnd::EmptyCommand);
  EXPECT_EQ(child_.launches, 0);
  EXPECT_EQ(host_.events, 0);
  EXPECT_TRUE(host_.statuses.empty());
}

TEST_F(RunCmdTest, MissingProgramIsReportedWithoutStatus) {
  // Run is not used, so no scenario is set, and the program path points into a folder that does
  // not exist.
  RunOutcome out = RunLine(MakeCmdLine(dir_.File("no such folder"), job_));
  EXPECT_EQ(out.text, "File or command not found");
  EXPECT_EQ(out.end, RunEnd::NotFound);
  EXPECT_TRUE(host_.statuses.empty());
}

TEST_F(RunCmdTest, TimeLimitEndsASilentChildPromptly) {
  RunOptions options;
  options.timeoutSecs = 1;
  RunOutcome out = Run("silent:120", options);

  EXPECT_EQ(out.text, "Timeout");
  EXPECT_EQ(out.end, RunEnd::TimedOut);
  // The child is still running after the timeout because RunCmd does not end it; TearDown's
  // EndDescendants does.
  EXPECT_EQ(out.exit.kind, ChildExit::Running);
  EXPECT_LT(seconds_, 30.0);
}

TEST_F(RunCmdTest, SilentChildWithoutLimitKeepsEventsServedAndRunsToItsEnd) {
  RunOutcome out = Run("silent:3");

  EXPECT_EQ(out.end, RunEnd::OutputEnded);
  EXPECT_NE(out.text.find("waiting"), std::string::npos);
  EXPECT_NE(out.text.find("Exiting..."), std::string::npos);
  // silent:3 keeps the child quiet for about three seconds, so a run shorter than 2.5 s would mean
  // the output was not waited for.
  EXPECT_GE(seconds_, 2.5);
  // The wait for output is bounded: events were served while it was quiet.
  EXPECT_GE(host_.events, 10);
}

TEST_F(RunCmdTest, AbortAfterTheFirstChunkEndsTheRunWithThatChunk) {
  // The host asks for an abort at the first pump after one read, even though long:120 would go on
  // writing.
  host_.abortAfterReads = 1;
  RunOutcome out = Run("long:120");

  EXPECT_EQ(out.end, RunEnd::Aborted);
  ASSERT_EQ(child_.reads.size(), 1u);
  EXPECT_EQ(out.text, child_.Decode(CleanChunk(child_.reads[0])));
  EXPECT_EQ(out.exit.kind, ChildExit::Running);  // ending it is the caller's business
  EXPECT_LT(seconds_, 30.0);
}

TEST_F(RunCmdTest, NulBytesNeverReachTheResultOrTheStatus) {
  RunOutcome out = Run("nul");

  EXPECT_EQ(out.end, RunEnd::OutputEnded);
  // The fake has to send NULs for the checks below to mean anything.
  ASSERT_NE(child_.Raw().find('\0'), std::string::npos);  // the child did send them
  EXPECT_EQ(out.text.find('\0'), std::string::npos);
  EXPECT_EQ(out.text, child_.Cleaned());
  EXPECT_NE(out.text.find("Exiting..."), std::string::npos);
  ASSERT_FALSE(host_.statuses.empty());
  EXPECT_EQ(host_.statuses.front(), ProgressStatus(" 7%"));
  for (const std::string& s : host_.statuses) {
    EXPECT_EQ(s.find('\0'), std::string::npos);
    EXPECT_TRUE(s == ProgressStatus(" 7%") || s == ProgressStatus(" 9%")) << s;
  }
}

TEST_F(RunCmdTest, FloodOfOutputIsReadToTheLastByte) {
  RunOptions options;
  // With keepAll off, text stays empty and only a tail of at most tailBytes is kept.
  options.keepAll = false;
  RunOutcome out = Run("flood:2", options);

  EXPECT_EQ(out.end, RunEnd::OutputEnded);
  EXPECT_EQ(out.exit.code, 0);
  // flood:2 writes two MiB, 2 × 1048576 = 2097152 bytes, and every one of them must have been
  // read.
  EXPECT_EQ(child_.total, 2LL * 1048576);
  EXPECT_TRUE(out.text.empty());
  EXPECT_FALSE(out.tail.empty());
  EXPECT_LE(out.tail.size(), options.tailBytes);
  EXPECT_EQ(host_.statuses.back(), ProgressStatus("42%"));
  EXPECT_LT(seconds_, 240.0);
}

TEST_F(RunCmdTest, GrandchildHoldingThePipeDoesNotHoldTheRun) {
  RunOutcome out = Run("grandchild:120");
  std::string raw = child_.Raw();
  size_t at = raw.find("spawned pid ");
  // "spawned pid " is 12 characters, so stoul reads the digits that follow; the pid is recorded
  // before the assertions so TearDown ends the grandchild even if a check fails.
  if (at != std::string::npos) orphans_.push_back(std::stoul(raw.substr(at + 12)));

  ASSERT_NE(at, std::string::npos) << raw;
  EXPECT_EQ(out.end, RunEnd::OutputEnded);
  EXPECT_EQ(out.exit.kind, ChildExit::Exited);
  EXPECT_EQ(out.exit.code, 0);
  EXPECT_LT(seconds_, 30.0);
}

// The child alone: the pipe reports its end once the child has exited, so
// this process keeps no copy of the write end.
TEST_F(RunCmdTest, ChildPipeEndsWhenTheChildExits) {
  // A separate child drives Launch, Read and Status by hand, outside RunCmd.
  std::unique_ptr<Child> child = NewChild();
  EncoderCommand command;
  command.cmdLine = MakeCmdLine(dir_.Path(), job_);
  unsigned long error = 0;
  ASSERT_EQ(child->Launch(command, &error), LaunchStatus::Started);

  std::string got;
  EXPECT_TRUE(ReadUntilEnded(*child, 300, 60, &got));
  EXPECT_EQ(got, kTranscript);
  ChildExit exit = child->Status(10000);
  EXPECT_EQ(exit.kind, ChildExit::Exited);
  EXPECT_EQ(exit.code, 0);
  // Close is called twice on purpose: the second call must do nothing, and Wait(0) afterwards
  // reports Ended.
  child->Close();
  child->Close();
  EXPECT_EQ(child->Wait(0), WaitStatus::Ended);
}

TEST(LocateEncoderTest, EncoderSitsBesideTheProgram) {
  EncoderLocation where = LocateEncoder();
  EXPECT_EQ(where.programFolder, TestBinFolder());
  EXPECT_EQ(where.encoderPath, TestBinFolder() + "\\mencoder.exe");
  EXPECT_EQ(where.imageName, "mencoder.exe");
}

TEST(ProbeFileTest, TellsMissingEmptyAndFilledFilesApart) {
  ScratchDir dir;
  WriteWholeFile(dir.File("空.mp3"), "");
  WriteWholeFile(dir.File("满.mp3"), "ID3");
  EXPECT_EQ(ProbeFile(dir.File("空.mp3")).state, FileState::Empty);
  EXPECT_EQ(ProbeFile(dir.File("满.mp3")).state, FileState::HasData);
  EXPECT_EQ(ProbeFile(dir.File("无.mp3")).state, FileState::Missing);
  // A folder counts as Missing, as does an empty path, so only real files can be Empty or HasData.
  EXPECT_EQ(ProbeFile(dir.Path()).state, FileState::Missing);
  EXPECT_EQ(ProbeFile("").state, FileState::Missing);
}

}  // namespace
}  // namespace vorelda
