// KillProc against real processes: copies of the stand-in encoder that sleep,
// started under various names.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "encoder_test_procs.h"
#include "system/killproc.h"
#include "system/text_win32.h"

namespace vorelda {
namespace {

using namespace vorelda::testing;

// How long a process that should end gets to disappear; the sleepers run for 120 s, so one gone
// within this wait was ended, not finished.
constexpr DWORD kEndWaitMs = 15000;  // generous: the machine may be busy
// A process still running after this short wait counts as left alone.
constexpr DWORD kSurviveWaitMs = 1000;

class KillProcTest : public ::testing::Test {
 protected:
  // Ends whatever this process started and still has around, then the recorded foreign ones by id,
  // and clears the pid-file variable so later spawns in other tests do not write to it.
  void TearDown() override {
    EndDescendants();
    for (DWORD pid : foreign_) EndProcessId(pid);
    SetEnv("VORELDA_FAKE_PIDFILE", "");
  }

  // A sleeper under the given name, started by this process.
  Started Sleeper(const std::string& folder, const std::string& name) {
    std::string exe = folder + "\\" + name;
    // FALSE lets the copy overwrite a file of the same name left by an earlier case.
    CopyFileW(Widen(FakeEncoderPath()).c_str(), Widen(exe).c_str(), FALSE);
    Started s = StartProcess(exe, "--vorelda-sleep 120");
    EXPECT_NE(s.pid, 0u) << exe;
    return s;
  }

  ScratchDir dir_;
  std::vector<DWORD> foreign_;
};

// Each case starts a sleeper under `running` and asks KillProc to end `wanted`; only an exact
// whole-name match, in any case, must end it.
TEST_F(KillProcTest, WholeNameMatchesWithoutRegardToCase) {
  struct Case {
    const char* running;
    const char* wanted;
    bool ended;
  } cases[] = {
      {"MENCODER.EXE", "mencoder.exe", true},
      {"mencoder.exe.old", "mencoder.exe", false},
      {"xmencoder.exe", "mencoder.exe", false},
      {"mencoder.ex", "mencoder.exe", false},
      // Image names come in the ANSI code page.
      {"转换器.EXE", "转换器.exe", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.running);
    Started s = Sleeper(dir_.Path(), c.running);
    ASSERT_TRUE(s.process.Valid());
    ASSERT_TRUE(StillRunning(s.process.Get(), 0));

    KillProc(c.wanted);

    if (c.ended) {
      EXPECT_FALSE(StillRunning(s.process.Get(), kEndWaitMs));
      // Preset to 99 so a failed GetExitCodeProcess shows as a mismatch instead of passing on 0.
      DWORD code = 99;
      GetExitCodeProcess(s.process.Get(), &code);
      EXPECT_EQ(code, 0u);
    } else {
      EXPECT_TRUE(StillRunning(s.process.Get(), kSurviveWaitMs));
    }
    // Clears the survivor before the next case, so it is not matched there.
    EndProcessId(s.pid);
  }
}

// Two same-named sleepers in different folders; either may be the one ended, and the second call
// must end the other.
TEST_F(KillProcTest, OnlyTheFirstOfTwoIsEnded) {
  ScratchDir other;
  Started a = Sleeper(dir_.Path(), "mencoder.exe");
  Started b = Sleeper(other.Path(), "mencoder.exe");
  ASSERT_TRUE(a.process.Valid());
  ASSERT_TRUE(b.process.Valid());

  KillProc("mencoder.exe");

  HANDLE both[] = {a.process.Get(), b.process.Get()};
  // With bWaitAll FALSE the result names whichever process ended first.
  DWORD first = WaitForMultipleObjects(2, both, FALSE, kEndWaitMs);
  ASSERT_TRUE(first == WAIT_OBJECT_0 || first == WAIT_OBJECT_0 + 1);
  HANDLE survivor = first == WAIT_OBJECT_0 ? b.process.Get() : a.process.Get();
  EXPECT_TRUE(StillRunning(survivor, kSurviveWaitMs));

  KillProc("mencoder.exe");
  EXPECT_FALSE(StillRunning(survivor, kEndWaitMs));
}

TEST_F(KillProcTest, EncoderStartedBySomethingElseIsLeftAlone) {
  // The launcher starts mencoder.exe and exits: its child is not ours.
  std::string launcher = dir_.CopyFake("launcher.exe");
  std::string encoder = dir_.CopyFake("mencoder.exe");
  std::string pidFile = dir_.File("pid.txt");
  SetEnv("VORELDA_FAKE_PIDFILE", pidFile);
  Started l = StartProcess(launcher, "--vorelda-spawn \"" + encoder + "\" 120");
  ASSERT_TRUE(l.process.Valid());
  // Waiting for the launcher to exit makes sure the pid file has been written before it is read.
  ASSERT_FALSE(StillRunning(l.process.Get(), kEndWaitMs));
  std::string pidText = ReadWholeFile(pidFile);
  ASSERT_FALSE(pidText.empty());
  DWORD pid = std::stoul(pidText);
  // Recorded before any further assertion, so TearDown ends it even if the test stops early.
  foreign_.push_back(pid);
  ScopedHandle theirs(OpenProcess(SYNCHRONIZE, FALSE, pid));
  ASSERT_TRUE(theirs.Valid());

  // One of ours by the same name, so the call has something to end.
  ScratchDir mine;
  Started ours = Sleeper(mine.Path(), "mencoder.exe");
  ASSERT_TRUE(ours.process.Valid());

  KillProc("mencoder.exe");
  EXPECT_FALSE(StillRunning(ours.process.Get(), kEndWaitMs));
  EXPECT_TRUE(StillRunning(theirs.Get(), kSurviveWaitMs));

  // A second call, with none of ours left to match, must still leave theirs running.
  KillProc("mencoder.exe");
  EXPECT_TRUE(StillRunning(theirs.Get(), kSurviveWaitMs));
}

}  // namespace
}  // namespace vorelda
