// Shared set-up of the Linux reliability tests: the real window recording its
// status texts, the stand-in encoder, scratch folders and process checks.
// Every case must end with a clear status text, leave no process, zombie or
// descriptor behind and damage no file.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>

#include "encoder_fixtures.h"
#include "window/form1_qt.h"

#if defined(__SANITIZE_ADDRESS__)
#define VORELDA_ASAN 1
// The sanitizer runtime's count of the heap in use (GCC ships no header).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using vorelda::Form1;
using namespace vorelda::testing;

namespace vorelda::reliability {

inline const std::string kDone = "转换完成!!!";
inline const std::string kAborted = "转换中止!!!";
inline const std::string kFailed = "转换失败!!! ";
inline const std::string kProgress = "正在转换, 已转换";

// Records every status text and lets a test act on one. With standIn set,
// the window runs that program as its encoder, under that program's name;
// else the project's own encoder, which the program finds beside itself
// (the tests live in a folder of their own).
class RecordingForm : public Form1 {
 public:
  vorelda::EncoderLocation Encoder() override {
    vorelda::EncoderLocation where = Form1::Encoder();
#ifdef RELIABILITY_OWN_ENCODER
    if (standIn.empty() && access(RELIABILITY_OWN_ENCODER, X_OK) == 0)
      where.encoderPath = RELIABILITY_OWN_ENCODER;
#endif
    if (!standIn.empty()) {
      where.encoderPath = standIn;
      where.imageName = standIn.substr(standIn.rfind('/') + 1);
    }
    return where;
  }
  void SetStatus(const std::string& text) override {
    ++count;
    if (record) statuses.push_back(text);
    Form1::SetStatus(text);
    if (onStatus) onStatus(text);
  }
  int Count(const std::string& text) const {
    int n = 0;
    for (const auto& s : statuses) n += s == text;
    return n;
  }
  bool SawProgress() const {
    for (const auto& s : statuses)
      if (s.rfind(kProgress, 0) == 0) return true;
    return false;
  }

  std::vector<std::string> statuses;
  std::string standIn;  // full path; empty: the encoder the window finds itself
  bool record = true;  // off where the test's own record would skew memory
  long count = 0;
  std::function<void(const std::string&)> onStatus;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

inline std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// A kB figure of /proc/self/status ("VmRSS", "VmHWM").
inline long StatusKb(const std::string& key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(key + ":", 0) == 0) return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
  return -1;
}

inline size_t OpenFds() {
  size_t n = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator("/proc/self/fd", ec); it != fs::directory_iterator(); ++it) ++n;
  return n;
}

// Our live (not zombie) children.
inline std::vector<pid_t> LiveChildren() {
  std::vector<pid_t> pids;
  for (const auto& c : OwnChildren())
    if (c.state != 'Z') pids.push_back(c.pid);
  return pids;
}

// Waits until this process has no children left, zombies included.
inline bool NoChildrenWithin(double seconds) {
  auto until = Clock::now() + std::chrono::duration<double>(seconds);
  while (!OwnChildren().empty()) {
    if (Clock::now() >= until) return false;
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

inline bool Alive(pid_t pid) { return pid > 0 && kill(pid, 0) == 0; }

// Kills a process that is not our child (a grandchild or a stranger), by
// the pid its starter wrote down.
inline void KillByPidFile(const std::string& pidFile) {
  pid_t pid = static_cast<pid_t>(std::atol(ReadFile(pidFile).c_str()));
  if (pid > 0) kill(pid, SIGKILL);
}

inline double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

class Reliability : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    for (const char* name : {"RELIABILITY_MODE", "RELIABILITY_ARGS", "RELIABILITY_PIDFILE",
                             "RELIABILITY_SECONDS", "RELIABILITY_MB"})
      unsetenv(name);
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) oldCwd = cwd;
    form = std::make_unique<RecordingForm>();
    form->show();
    QApplication::processEvents();
  }

  void TearDown() override {
    form.reset();
    if (!oldCwd.empty()) EXPECT_EQ(chdir(oldCwd.c_str()), 0);
    for (const std::string& f : pidFiles) KillByPidFile(f);
    EXPECT_TRUE(NoChildrenWithin(5)) << "a process or zombie of ours is left";
    for (pid_t pid : LiveChildren()) KillAndReap(pid);
    for (const auto& z : OwnZombies()) ReapWithin(z, 1);
  }

  template <class T>
  T* Control(const char* name) {
    T* c = form->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }

  // The stand-in encoder, copied into the test's folder as "mencoder" and
  // set to misbehave in the given way.
  std::string StandIn(const std::string& mode) {
    std::string path = dir / "bin";
    fs::create_directories(path);
    path += "/mencoder";
    if (!fs::exists(path)) EXPECT_TRUE(CopyProgram(RELIABILITY_STAND_IN, path));
    form->standIn = path;
    setenv("RELIABILITY_MODE", mode.c_str(), 1);
    return path;
  }

  std::string PidFile() {
    std::string f = dir / ("pid" + std::to_string(pidFiles.size()));
    pidFiles.push_back(f);
    setenv("RELIABILITY_PIDFILE", f.c_str(), 1);
    return f;
  }

  // The fields as Browse would fill them, and the clip row.
  void Fields(const std::string& input, const std::string& output) {
    Control<QLineEdit>("Text1")->setText(QString::fromStdString(input));
    Control<QLineEdit>("Text2")->setText(QString::fromStdString(output));
  }
  void Clip(bool on, const std::string& start = "1", const std::string& length = "60") {
    Control<QCheckBox>("Check1")->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    Control<QLineEdit>("Text3")->setText(QString::fromStdString(start));
    Control<QLineEdit>("Text4")->setText(QString::fromStdString(length));
  }

  // Clicks Start and returns the status line once the run is over.
  std::string Start() {
    form->statuses.clear();
    Control<QPushButton>("Command1")->click();
    return Status();
  }
  std::string Status() { return Control<QLabel>("Label1")->text().toStdString(); }
  void ClickAbort() { Control<QPushButton>("Command4")->click(); }

  // A test video of a few seconds, made once for the build.
  static std::string Video() {
    std::string path = std::string(RELIABILITY_VIDEO_DIR) + "/reliability-4s.flv";
    fs::create_directories(RELIABILITY_VIDEO_DIR);
    EXPECT_TRUE(MakeVideo(path, 4));
    return path;
  }

  // A process named like the encoder that this program did not start
  // (its parent is gone): no Start or Abort may end it.
  pid_t Stranger(const std::string& name) {
    std::string bin = dir / "stranger";
    fs::create_directories(bin);
    std::string exe = bin + "/" + name;
    EXPECT_TRUE(CopyProgram("/bin/sleep", exe));
    std::string pidFile = dir / "stranger.pid";
    pidFiles.push_back(pidFile);
    pid_t sh = Spawn({"/bin/sh", "-c", ShellQuote(exe) + " 60 & echo $! > " + ShellQuote(pidFile)});
    ReapWithin(sh, 10);
    return static_cast<pid_t>(std::atol(ReadFile(pidFile).c_str()));
  }

  TempDir dir;
  std::string oldCwd;
  std::vector<std::string> pidFiles;
  std::unique_ptr<RecordingForm> form;
};


}  // namespace vorelda::reliability
