// Captured runs of the real encoder through the POSIX child.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "encoder/child.h"
#include "encoder/cmdline.h"
#include "encoder/locate.h"
#include "encoder/runcmd.h"
#include "encoder_fixtures.h"
#include "system/killproc.h"

namespace vorelda {
namespace {

using namespace vorelda::testing;

const std::string kStatusPrefix = "正在转换, 已转换";

// A window stand-in: keeps the status texts, and can ask for an abort as
// soon as the first progress shows, ending the encoder the way Abort does.
class RecordingHost : public RunHost {
 public:
  void ProcessEvents() override { ++events; }
  void SetStatus(const std::string& text) override {
    statuses.push_back(text);
    if (abortOnProgress && !aborted) {
      aborted = true;
      KillProc(imageName);
    }
  }
  bool AbortRequested() override { return aborted; }

  std::vector<std::string> statuses;
  int events = 0;
  bool abortOnProgress = false;
  bool aborted = false;
  std::string imageName = "mencoder";
};

// The 90-second test video, made once and shared by the tests.
std::string Video90() {
  static const std::string path = [] {
    std::string dir = VORELDA_FIXTURE_DIR;
    std::filesystem::create_directories(dir);
    std::string p = dir + "/clip90.flv";
    return MakeVideo(p, 90) ? p : std::string();
  }();
  return path;
}

class EncoderRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    video = Video90();
    ASSERT_FALSE(video.empty()) << "ffmpeg could not make the test video";
    encoder = LocateEncoder().encoderPath;
  }

  void TearDown() override {
    // Whatever a test left behind is ended; nothing may stay a zombie.
    KillProc("mencoder");
    KillProc("sleep");
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!OwnZombies().empty() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(OwnZombies().empty()) << "a child was left unreaped";
  }

  RunOutcome Run(const EncoderCommand& command, RunOptions options = {}) {
    auto child = NewChild();
    return RunCmd(command, options, *child, host);
  }

  RunOutcome Convert(const EncoderJob& job) {
    EncoderCommand command;
    command.argv = MakeArgs(encoder, job);
    return Run(command);
  }

  TempDir dir;
  std::string video;
  std::string encoder;
  RecordingHost host;
};

TEST_F(EncoderRun, WholeFileAndClipsLastAsLongAsAskedFor) {
  struct Case {
    const char* name;
    int clipMode;
    const char* start;
    const char* length;
    double seconds;
  } cases[] = {
      {"whole", 0, "30", "10", 90.0},  // clip fields are ignored when unticked
      {"clip-30-10", 1, "30", "10", 10.0},
      {"clip-1-60", 1, "1", "60", 60.0},
      {"clip-grey-1-60", 2, "1", "60", 60.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EncoderJob job;
    job.input = video;
    job.output = dir / (std::string(c.name) + ".mp3");
    job.clipMode = c.clipMode;
    job.startText = c.start;
    job.lengthText = c.length;
    RunOutcome out = Convert(job);
    EXPECT_EQ(out.end, RunEnd::OutputEnded);
    EXPECT_EQ(out.exit.kind, ChildExit::Exited);
    EXPECT_EQ(out.exit.code, 0) << out.tail;
    EXPECT_EQ(ProbeFile(job.output).state, FileState::HasData);
    double seconds = AudioSeconds(job.output);
    std::cout << "[ duration ] " << c.name << ": " << seconds << " s (expected " << c.seconds
              << " s)\n";
    RecordProperty(c.name, std::to_string(seconds));
    EXPECT_NEAR(seconds, c.seconds, 0.5);
  }
}

TEST_F(EncoderRun, ProgressReachesTheStatusLineAndTheOutputIsCollected) {
  EncoderJob job;
  job.input = video;
  job.output = dir / "out.mp3";
  RunOutcome out = Convert(job);
  ASSERT_EQ(out.end, RunEnd::OutputEnded);
  ASSERT_GE(host.statuses.size(), 3u);
  for (const std::string& s : host.statuses) {
    ASSERT_EQ(s.rfind(kStatusPrefix, 0), 0u) << s;
    EXPECT_EQ(s.back(), '.');
    EXPECT_NE(s.find('%'), std::string::npos) << s;
  }
  // The run goes on to the end of the input.
  EXPECT_EQ(host.statuses.back(), kStatusPrefix + "100%.");
  EXPECT_NE(out.text.find("f ("), std::string::npos);
  EXPECT_EQ(out.text.find('\0'), std::string::npos);
  EXPECT_TRUE(OwnChildren().empty()) << "the encoder is reaped when the run ends";
}

TEST_F(EncoderRun, OddFileNameConvertsToExactlyTheExpectedOutput) {
  const std::string name = "-a \"b\" 视频.flv";
  ASSERT_TRUE(std::filesystem::copy_file(video, dir / name));
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  EncoderJob job;
  job.input = name;  // relative, as the dash must not read as an option
  job.output = name + ".mp3";
  RunOutcome out = Convert(job);
  ASSERT_EQ(chdir(old), 0);

  EXPECT_EQ(out.end, RunEnd::OutputEnded);
  EXPECT_EQ(out.exit.code, 0) << out.tail;
  EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{name, name + ".mp3"}));
  EXPECT_NEAR(AudioSeconds(dir / (name + ".mp3")), 90.0, 0.5);
}

TEST_F(EncoderRun, ErrorsComeBackAsTexts) {
  EXPECT_EQ(Run(EncoderCommand{}).text, "");
  EXPECT_EQ(Run(EncoderCommand{}).end, RunEnd::EmptyCommand);

  EncoderJob job;
  job.input = video;
  job.output = dir / "never.mp3";

  // A missing program, named by path or searched on PATH, or a file that
  // cannot be executed: the run never starts.
  const std::string notExecutable = dir / "mencoder";
  { std::ofstream(notExecutable) << "not a program\n"; }
  for (const std::string& program :
       {dir / "no-such-dir/mencoder", std::string("vorelda-no-such-encoder"), notExecutable}) {
    SCOPED_TRACE(program);
    EncoderCommand command;
    command.argv = MakeArgs(program, job);
    RunOutcome out = Run(command);
    EXPECT_EQ(out.end, RunEnd::NotFound);
    EXPECT_EQ(out.text, "File or command not found");
  }
  EXPECT_TRUE(host.statuses.empty());
  EXPECT_EQ(ProbeFile(job.output).state, FileState::Missing);
}

TEST_F(EncoderRun, PipeFailureReportsTheSystemError) {
  EncoderCommand command;
  command.argv = {"/bin/true"};
  // First with room: the same run works. (It also fills UBSan's cache of
  // checked object types, whose first check of a type needs a pipe of its
  // own, and would fail below as if the object were broken.)
  ASSERT_EQ(Run(command).end, RunEnd::OutputEnded);

  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  // No room above the lowest free descriptor: the pipe gets none.
  int lowestFree = 0;
  while (fcntl(lowestFree, F_GETFD) != -1) ++lowestFree;
  struct rlimit tight = old;
  tight.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  RunOutcome out = Run(command);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
  EXPECT_EQ(out.end, RunEnd::PipeFailed);
  EXPECT_EQ(out.text, "CreatePipe failed. Error: " + std::to_string(EMFILE) + ".");
}

TEST_F(EncoderRun, FailingEncoderShowsItsExitCode) {
  EncoderJob job;
  job.input = dir / "missing.flv";
  job.output = dir / "missing.flv.mp3";
  RunOutcome out = Convert(job);
  EXPECT_EQ(out.end, RunEnd::OutputEnded);
  EXPECT_EQ(out.exit.kind, ChildExit::Exited);
  EXPECT_EQ(out.exit.code, 1);
  EXPECT_NE(out.text.find("missing.flv"), std::string::npos) << "stderr reaches the pipe too";
}

TEST_F(EncoderRun, SilentChildTimesOutAndIsEndedAfterwards) {
  EncoderCommand command;
  command.argv = {"sleep", "30"};
  RunOptions options;
  options.timeoutSecs = 1;
  auto begun = std::chrono::steady_clock::now();
  RunOutcome out = Run(command, options);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
  EXPECT_EQ(out.end, RunEnd::TimedOut);
  EXPECT_EQ(out.text, "Timeout");
  EXPECT_EQ(out.exit.kind, ChildExit::Running);
  EXPECT_LT(took, 10.0);
  EXPECT_GT(host.events, 0) << "the window is served while the child is silent";

  // Still running after the run, and ours: ending it by name also reaps it.
  ASSERT_EQ(OwnChildren().size(), 1u);
  KillProc("sleep");
  EXPECT_TRUE(OwnChildren().empty());
}

TEST_F(EncoderRun, AbortAfterTheFirstProgressEndsTheEncoder) {
  EncoderJob job;
  job.input = video;
  job.output = dir / "aborted.mp3";
  host.abortOnProgress = true;
  RunOutcome out = Convert(job);
  EXPECT_EQ(out.end, RunEnd::Aborted);
  EXPECT_EQ(host.statuses.size(), 1u);
  EXPECT_NE(out.text.find("f ("), std::string::npos) << "the chunk read before the abort is kept";

  // What the Start action does after its run: end whatever is left by name.
  KillProc("mencoder");
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!OwnChildren().empty() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(OwnChildren().empty()) << "no encoder and no zombie after an abort";
  double seconds = AudioSeconds(job.output);
  EXPECT_LT(seconds, 80.0) << "the encoder did not run to its end";
}

TEST_F(EncoderRun, EncoderSpinningAtTheEndOfATransportStreamClipIsLeftAfterFiveSeconds) {
  // Debian's own encoder, which a user may put beside the program: its
  // transport-stream demuxer reads such a clip to the end of the input, says
  // so ("(99%)", "TS_PARSE: COULDN'T SYNC") and spins there without a summary.
  const std::string stock = "/usr/bin/mencoder";
  if (access(stock.c_str(), X_OK) != 0) GTEST_SKIP() << "no " << stock;
  encoder = stock;
  std::string stream = std::string(VORELDA_FIXTURE_DIR) + "/timed.ts";
  ASSERT_TRUE(MakeTransportStream(stream, false));
  EncoderJob job;
  job.input = stream;
  job.output = dir / "own.mp3";
  job.clipMode = 1;
  job.startText = "5";
  job.lengthText = "7";
  EncoderCommand command;
  command.argv = MakeArgs(encoder, job);
  RunOptions options;
  options.timeoutSecs = 30;  // should the net miss it, the test still ends
  auto begun = std::chrono::steady_clock::now();
  RunOutcome out = Run(command, options);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
  RecordProperty("hung_seconds", std::to_string(took));
  EXPECT_EQ(out.end, RunEnd::Hung) << out.tail;
  EXPECT_EQ(out.exit.kind, ChildExit::Running);
  EXPECT_GT(took, 5.0);
  EXPECT_LT(took, 7.0);
  EXPECT_GT(host.events, 100) << "the window was served while it spun";
  KillProc("mencoder");
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!OwnChildren().empty() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(OwnChildren().empty()) << "the spinning encoder is gone";
  EXPECT_EQ(ProbeFile(job.output).state, FileState::HasData) << "its file stays";
}

TEST_F(EncoderRun, ChildGetsNoInputAndDefaultSigpipeWhileThisProgramIgnoresIt) {
  RunOptions options;
  options.timeoutSecs = 5;

  // Standard input is empty, never the caller's.
  EncoderCommand cat;
  cat.argv = {"cat"};
  RunOutcome out = Run(cat, options);
  EXPECT_EQ(out.end, RunEnd::OutputEnded);
  EXPECT_EQ(out.exit.code, 0);

  // The child may die of SIGPIPE as usual (bit 13 of its ignored set is clear) ...
  EncoderCommand status;
  status.argv = {"grep", "^SigIgn:", "/proc/self/status"};
  out = Run(status, options);
  ASSERT_EQ(out.end, RunEnd::OutputEnded);
  size_t colon = out.text.find(':');
  ASSERT_NE(colon, std::string::npos) << out.text;
  unsigned long long ignored = std::strtoull(out.text.c_str() + colon + 1, nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << out.text;

  // ... while this program survives a write to a pipe nobody reads.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  errno = 0;
  EXPECT_EQ(write(fds[1], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  close(fds[1]);
}

// True once pid has ended: gone, or a zombie waiting for whoever adopted it.
bool Ended(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("State:", 0) == 0) return line.find('Z') != std::string::npos;
  return true;
}

// A program ended from outside (a crash, kill -9) runs no code of its own
// any more: its encoder must still not run on.
TEST(EncoderLifetime, EndsWithTheProgramHoweverTheProgramEnds) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t program = fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    // The program: starts an encoder that tells its pid and then works on.
    close(report[0]);
    std::unique_ptr<Child> child = NewChild();
    EncoderCommand encoder;
    encoder.argv = {"sh", "-c", "echo $$; exec sleep 60"};
    unsigned long error = 0;
    if (child->Launch(encoder, &error) != LaunchStatus::Started) _exit(1);
    char pid[32] = {};
    while (child->Wait(1000) != WaitStatus::Readable) {
    }
    long n = child->Read(pid, sizeof(pid) - 1);
    if (n <= 0 || write(report[1], pid, static_cast<size_t>(n)) != n) _exit(1);
    pause();
    _exit(0);
  }
  close(report[1]);
  char text[32] = {};
  ssize_t n = read(report[0], text, sizeof(text) - 1);
  close(report[0]);
  ASSERT_GT(n, 0) << "the program did not start its encoder";
  const pid_t encoder = static_cast<pid_t>(std::atol(text));
  ASSERT_GT(encoder, 0) << text;
  EXPECT_FALSE(Ended(encoder));

  ASSERT_EQ(kill(program, SIGKILL), 0);
  ASSERT_EQ(waitpid(program, nullptr, 0), program);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!Ended(encoder) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(Ended(encoder)) << "the encoder outlived the program";
  if (!Ended(encoder)) kill(encoder, SIGKILL);
}

TEST_F(EncoderRun, LocatesTheEncoderAndProbesFilesWithoutOpeningThem) {
  EncoderLocation here = LocateEncoder();
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(here.programFolder, self.substr(0, self.rfind('/')));
  EXPECT_EQ(here.imageName, "mencoder");

  // The program keeps no configuration: an environment variable that names
  // another encoder changes nothing.
  setenv("VORELDA_ENCODER", "/opt/x/fake-encoder", 1);
  EncoderLocation again = LocateEncoder();
  unsetenv("VORELDA_ENCODER");
  EXPECT_EQ(again.encoderPath, here.encoderPath);
  EXPECT_EQ(again.imageName, "mencoder");

  { std::ofstream(dir / "empty"); }
  { std::ofstream(dir / "data") << "x"; }
  std::filesystem::create_directory(dir / "folder");
  chmod((dir / "data").c_str(), 0);  // probing must not need to read it
  EXPECT_EQ(ProbeFile(dir / "none").state, FileState::Missing);
  EXPECT_EQ(ProbeFile("").state, FileState::Missing);
  EXPECT_EQ(ProbeFile(dir / "folder").state, FileState::Missing);
  EXPECT_EQ(ProbeFile(dir / "empty").state, FileState::Empty);
  EXPECT_EQ(ProbeFile(dir / "data").state, FileState::HasData);
}

// An installed program lives in /usr/bin, where Debian's mencoder may be
// too: the package's own encoder wins over it.
TEST(EncoderLocate, ThePackagesOwnEncoderComesFirst) {
  struct Case {
    const char* name;
    bool inLib;     // usr/lib/vorelda/mencoder, executable
    bool beside;    // usr/bin/mencoder, executable
    bool plainLib;  // usr/lib/vorelda/mencoder, not executable
    const char* expected;
  };
  const Case cases[] = {
      {"both", true, true, false, "usr/lib/vorelda/mencoder"},
      {"only the package's", true, false, false, "usr/lib/vorelda/mencoder"},
      {"only beside (a build tree)", false, true, false, "usr/bin/mencoder"},
      {"the package's not executable", false, true, true, "usr/bin/mencoder"},
      {"none", false, false, false, "mencoder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string root = dir.path() + "/";
    std::filesystem::create_directories(root + "usr/bin");
    std::filesystem::create_directories(root + "usr/lib/vorelda");
    auto make = [&](const std::string& path, mode_t mode) {
      { std::ofstream(root + path) << "#!/bin/sh\n"; }
      chmod((root + path).c_str(), mode);
    };
    if (c.inLib || c.plainLib) make("usr/lib/vorelda/mencoder", c.inLib ? 0755 : 0644);
    if (c.beside) make("usr/bin/mencoder", 0755);

    EncoderLocation where = LocateEncoderFor(root + "usr/bin");
    const std::string expected = std::string(c.expected) == "mencoder" ? "mencoder" : root + c.expected;
    EXPECT_EQ(where.encoderPath, expected);
    EXPECT_EQ(where.programFolder, root + "usr/bin");
  }
}

// While output streams the reader skips the look before a read; when the
// encoder then falls silent right after a full read, the read must say so at
// once instead of blocking the window until the next line.
TEST(EncoderPipe, AReadAfterAFullOneNeverBlocks) {
  std::unique_ptr<Child> child = NewChild();
  EncoderCommand command;
  command.argv = {"sh", "-c", "head -c 512 /dev/zero | tr '\\0' x; sleep 1; printf end"};
  unsigned long error = 0;
  ASSERT_EQ(child->Launch(command, &error), LaunchStatus::Started);
  char buffer[256];
  std::string got;
  int nothingYet = 0;
  auto started = std::chrono::steady_clock::now();
  for (;;) {
    WaitStatus w = child->Wait(50);
    if (w == WaitStatus::Ended) break;
    if (w != WaitStatus::Readable) continue;
    auto before = std::chrono::steady_clock::now();
    long n = child->Read(buffer, sizeof(buffer));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500))
        << "a read blocked after " << got.size() << " bytes";
    if (n == Child::kNothingYet) {
      ++nothingYet;
      continue;
    }
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_EQ(got, std::string(512, 'x') + "end");
  // Two full reads, then a guess that found the pipe empty; the next wait
  // looked again and slept until "end".
  EXPECT_EQ(nothingYet, 1);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  child->Close();
}

TEST(EncoderDecode, InvalidUtf8IsReplaced) {
  auto child = NewChild();
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Pos: 1.0s 25f ( 4%)\r", "Pos: 1.0s 25f ( 4%)\r"},
      {"视频", "视频"},
      {"a\xFF" "b", "a" + fffd + "b"},
      {"\xC0\xAF", fffd + fffd},                 // overlong
      {"\xED\xA0\x80", fffd + fffd + fffd},      // surrogate
      {"\xE8\xA7", fffd},                        // cut short at the end
      {"\xE8\xA7x", fffd + "x"},                 // cut short in the middle
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
      {"\xF0\x9F\x8E\xAC", "\xF0\x9F\x8E\xAC"},  // four bytes
  };
  for (const Case& c : cases) EXPECT_EQ(child->Decode(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vorelda
