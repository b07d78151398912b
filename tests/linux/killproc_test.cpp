// Ending a child process by name on Linux.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "encoder_fixtures.h"
#include "system/killproc.h"

namespace vorelda {
namespace {

using namespace vorelda::testing;

// Copies of /bin/sleep under the names a test needs, started as children;
// every one still running is ended and reaped at the end.
class KillProcTest : public ::testing::Test {
 protected:
  pid_t Start(const std::string& name) {
    std::string path = dir / name;
    if (!std::filesystem::exists(path) && !CopyProgram("/bin/sleep", path)) return -1;
    pid_t pid = Spawn({path, "60"});
    if (pid > 0) pids.push_back(pid);
    // Wait for the exec to finish, so the name and the arguments in /proc
    // are the new ones.
    for (int i = 0; i < 200; ++i) {
      std::string exe = ReadLink("/proc/" + std::to_string(pid) + "/exe");
      if (exe == path && Argv0(pid) == path) break;
      usleep(10000);
    }
    return pid;
  }

  static std::string Argv0(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string argv0;
    std::getline(in, argv0, '\0');
    return argv0;
  }

  static std::string ReadLink(const std::string& link) {
    std::error_code ec;
    return std::filesystem::read_symlink(link, ec).string();
  }

  // True once the child has ended (it is reaped then); false if it is still
  // running after `seconds`.
  bool Ended(pid_t pid, double seconds) {
    int status = ReapWithin(pid, seconds);
    if (status == -1) return false;
    pids.erase(std::remove(pids.begin(), pids.end(), pid), pids.end());
    return true;
  }

  void TearDown() override {
    for (pid_t pid : pids) KillAndReap(pid);
  }

  TempDir dir;
  std::vector<pid_t> pids;
};

TEST_F(KillProcTest, OnlyTheWholeNameMatchesIgnoringCase) {
  pid_t upper = Start("MENCODER");
  pid_t older = Start("mencoder.old");
  pid_t prefixed = Start("xmencoder");
  ASSERT_GT(upper, 0);
  ASSERT_GT(older, 0);
  ASSERT_GT(prefixed, 0);

  KillProc("mencoder");
  EXPECT_TRUE(Ended(upper, 10));
  EXPECT_FALSE(Ended(older, 0.3));
  EXPECT_FALSE(Ended(prefixed, 0));

  // Nothing of that name is left: nothing happens.
  KillProc("mencoder");
  KillProc("");
  EXPECT_FALSE(Ended(older, 0.3));
  EXPECT_FALSE(Ended(prefixed, 0));
}

TEST_F(KillProcTest, EndsOnlyTheFirstOfTwo) {
  pid_t a = Start("mencoder");
  pid_t b = Start("mencoder");
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  KillProc("mencoder");
  bool aEnded = false, bEnded = false;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!aEnded && !bEnded && std::chrono::steady_clock::now() < until) {
    aEnded = Ended(a, 0);
    bEnded = Ended(b, 0);
    usleep(20000);
  }
  if (!aEnded) aEnded = Ended(a, 0.3);
  if (!bEnded) bEnded = Ended(b, 0.3);
  int ended = aEnded + bEnded;
  EXPECT_EQ(ended, 1);
}

TEST_F(KillProcTest, NamesWithBracketsBlanksAndLongNames) {
  // The kernel keeps 15 characters of a name; a longer one is matched as a
  // whole through the program's path, and its first 15 characters alone do
  // not match.
  struct Case {
    const char* file;
    const char* asked;
    bool ends;
  } cases[] = {
      {"enc) (x y", "enc) (X Y", true},
      {"mencoder-helper1", "mencoder-helper1", true},
      {"mencoder-helper2", "mencoder-helper", false},
      {"mencoder-helper", "mencoder-helper", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    pid_t pid = Start(c.file);
    ASSERT_GT(pid, 0);
    KillProc(c.asked);
    EXPECT_EQ(Ended(pid, c.ends ? 10 : 0.3), c.ends);
  }
}

TEST_F(KillProcTest, LeavesProcessesItDidNotStart) {
  std::string path = dir / "mencoder";
  ASSERT_TRUE(CopyProgram("/bin/sleep", path));
  // Started in the background by a shell that then exits: not our child.
  std::string out = Capture(ShellQuote(path) + " 60 </dev/null >/dev/null 2>&1 & echo $!");
  pid_t stranger = static_cast<pid_t>(std::atoi(out.c_str()));
  ASSERT_GT(stranger, 0);
  char state;
  long ppid = 0;
  for (int i = 0; i < 200 && ReadLink("/proc/" + std::to_string(stranger) + "/exe") != path; ++i)
    usleep(10000);
  ASSERT_TRUE(ProcState(stranger, &state, &ppid));
  ASSERT_NE(ppid, static_cast<long>(getpid()));

  KillProc("mencoder");
  usleep(300000);
  EXPECT_TRUE(ProcState(stranger, &state, &ppid) && state != 'Z') << "a stranger was ended";
  kill(stranger, SIGKILL);  // its own parent reaps it
}

}  // namespace
}  // namespace vorelda
