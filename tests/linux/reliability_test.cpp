// Reliability of the Linux window: awkward input paths, clip fields, output
// files, misbehaving encoders, long use, Abort and closing mid-run. Every
// case drives the real window, with the real encoder or with the stand-in
// of reliability_encoder.cpp, and must end with a clear status text, leave
// no process, zombie or descriptor behind and damage no file.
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

namespace {

const std::string kDone = "转换完成!!!";
const std::string kAborted = "转换中止!!!";
const std::string kFailed = "转换失败!!! ";
const std::string kProgress = "正在转换, 已转换";

// Records every status text and lets a test act on one. With standIn set,
// the window runs that program as its encoder, under that program's name.
class RecordingForm : public Form1 {
 public:
  vorelda::EncoderLocation Encoder() override {
    vorelda::EncoderLocation where = Form1::Encoder();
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

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::vector<std::string> Lines(const std::string& text) {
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

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// A kB figure of /proc/self/status ("VmRSS", "VmHWM").
long StatusKb(const std::string& key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(key + ":", 0) == 0) return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
  return -1;
}

size_t OpenFds() {
  size_t n = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator("/proc/self/fd", ec); it != fs::directory_iterator(); ++it) ++n;
  return n;
}

// Our live (not zombie) children.
std::vector<pid_t> LiveChildren() {
  std::vector<pid_t> pids;
  for (const auto& c : OwnChildren())
    if (c.state != 'Z') pids.push_back(c.pid);
  return pids;
}

// Waits until this process has no children left, zombies included.
bool NoChildrenWithin(double seconds) {
  auto until = Clock::now() + std::chrono::duration<double>(seconds);
  while (!OwnChildren().empty()) {
    if (Clock::now() >= until) return false;
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool Alive(pid_t pid) { return pid > 0 && kill(pid, 0) == 0; }

// Kills a process that is not our child (a grandchild or a stranger), by
// the pid its starter wrote down.
void KillByPidFile(const std::string& pidFile) {
  pid_t pid = static_cast<pid_t>(std::atol(ReadFile(pidFile).c_str()));
  if (pid > 0) kill(pid, SIGKILL);
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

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

// ---------------------------------------------------------------------------
// Input paths, with the real encoder: each converts to exactly the expected
// file and nothing else appears.

struct PathCase {
  const char* name;
  std::string fileName;  // empty: the long path below
  bool relative;         // given relative to the current folder
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class InputPath : public Reliability, public ::testing::WithParamInterface<PathCase> {};

// Folders of 255-byte names, deep enough that the output path is close to
// PATH_MAX (4096 with its NUL).
std::string DeepFolder(const std::string& base, size_t outputLength, size_t fileNameLength) {
  std::string path = base;
  while (path.size() + 1 + 255 + 1 + fileNameLength <= outputLength)
    path += "/" + std::string(255, 'd');
  size_t rest = outputLength - path.size() - 1 - fileNameLength - 1;
  if (rest > 0) path += "/" + std::string(rest, 'e');
  return path;
}

TEST_P(InputPath, ConvertsToTheExpectedFileOnly) {
  const PathCase& c = GetParam();
  std::string folder = dir.path();
  std::string fileName = c.fileName;
  if (fileName.empty()) {
    fileName = std::string(240, 'v') + ".flv";  // with ".mp3": 248 bytes
    folder = DeepFolder(dir.path(), 4090, fileName.size() + 4);
  }
  fs::create_directories(folder);
  fs::copy_file(Video(), folder + "/" + fileName);
  WriteFile(folder + "/y", "sentinel");  // the name asks a shell to remove it

  std::string input = folder + "/" + fileName;
  if (c.relative) {
    ASSERT_EQ(chdir(folder.c_str()), 0);
    input = fileName;
  }
  ASSERT_LE((folder + "/" + fileName + ".mp3").size(), 4095u);
  Fields(input, input + ".mp3");

  EXPECT_EQ(Start(), kDone);
  std::string output = folder + "/" + fileName + ".mp3";
  EXPECT_NEAR(AudioSeconds(output), 4.0, 0.5);
  EXPECT_EQ(ListDir(folder), Sorted({fileName, fileName + ".mp3", "y"}));
  EXPECT_EQ(ReadFile(folder + "/y"), "sentinel");
}

INSTANTIATE_TEST_SUITE_P(
    Names, InputPath,
    ::testing::Values(PathCase{"Blanks", "a  b c.flv", false},
                      PathCase{"Chinese", "视频 测试.flv", false},
                      PathCase{"Quote", "say \"hi\".flv", false},
                      PathCase{"ShellLike", "-x; rm -rf y \"z\" 视频 a.flv", false},
                      PathCase{"ShellLikeRelative", "-x; rm -rf y \"z\" 视频 a.flv", true},
                      PathCase{"NearPathMax", "", false}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST_F(Reliability, InputGoneAfterChoosingFailsWithAReason) {
  std::string input = dir / "gone.flv";
  fs::copy_file(Video(), input);
  Fields(input, input + ".mp3");
  fs::remove(input);

  EXPECT_EQ(Start(), kFailed + "无法打开输入视频");
  EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{});
}

TEST_F(Reliability, StartWithoutBrowseFailsAndWritesNothing) {
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  std::string status = Start();
  RecordProperty("final_status", status);
  EXPECT_EQ(status.rfind(kFailed, 0), 0u) << status;
  EXPECT_GT(status.size(), kFailed.size()) << "a reason follows";
  EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------
// Honest endings with the real encoder on real disks and bad files: each
// failure says what went wrong in words a person can act on, and the
// encoder's own last lines sit in the status line's tooltip.

// The status line's tooltip as a person reads it.
std::string Tip(Form1& form) {
  auto* label = form.findChild<QLabel*>(QStringLiteral("Label1"));
  if (!label) return "";
  QString tip = label->toolTip();
  if (Qt::mightBeRichText(tip)) tip = QTextDocumentFragment::fromHtml(tip).toPlainText();
  return tip.toStdString();
}

TEST_F(Reliability, BadInputsAndUnwritableOutputsSayWhy) {
  EXPECT_EQ(Tip(*form), "") << "no tooltip before the first run";

  std::string text = dir / "notes.flv";
  WriteFile(text, "just some text, not a video\n");
  Fields(text, text + ".mp3");
  EXPECT_EQ(Start(), kFailed + "无法识别的视频格式");
  std::string tip = Tip(*form);
  EXPECT_NE(tip.find("Cannot open demuxer."), std::string::npos) << tip;
  EXPECT_EQ(tip.find("Pos:"), std::string::npos) << tip;
  EXPECT_FALSE(fs::exists(text + ".mp3"));

  // A folder on a disk that has gone read-only.
  std::string ro = dir / "ro";
  fs::create_directories(ro);
  SmallDisk disk(ro, 4 << 20);
  ASSERT_TRUE(disk.mounted()) << disk.error();
  fs::copy_file(Video(), ro + "/in.flv");
  ASSERT_TRUE(disk.MakeReadOnly()) << disk.error();
  Fields(ro + "/in.flv", ro + "/in.flv.mp3");
  EXPECT_EQ(Start(), kFailed + "无法写入输出文件");
  EXPECT_NE(Tip(*form).find("Cannot open output file"), std::string::npos) << Tip(*form);
  EXPECT_EQ(ListDir(ro), std::vector<std::string>{"in.flv"});

  // Words that look like markup (the encoder repeats file names) are shown
  // as they were written.
  form->SetStatusTip("<b>bold</b> words\nCannot open demuxer.");
  EXPECT_EQ(Tip(*form), "<b>bold</b> words\nCannot open demuxer.");
}

TEST_F(Reliability, VideoWithoutSoundSaysSo) {
  std::string input = dir / "mute.flv";
  ASSERT_TRUE(MakeVideo(input, 3, false));
  Fields(input, input + ".mp3");
  EXPECT_EQ(Start(), kFailed + "视频没有音轨");
  EXPECT_EQ(fs::file_size(input + ".mp3"), 0u) << "the encoder's empty file stays";
  EXPECT_NE(Tip(*form).find("Video stream:"), std::string::npos) << Tip(*form);
}

TEST_F(Reliability, SoundWithoutVideoSaysSo) {
  // The encoder needs a video stream to copy: a file of sound alone stops it.
  std::string input = dir / "tone.m4a";
  ASSERT_TRUE(MakeWithFfmpeg(input, TimedTone() + " -t 3 -c:a aac -f ipod"));
  Fields(input, input + ".mp3");
  EXPECT_EQ(Start(), kFailed + "文件没有视频流, 无法转换");
  EXPECT_NE(Tip(*form).find("Video stream is mandatory!"), std::string::npos) << Tip(*form);
}

std::string TransportStream(bool camcorder) {
  std::string path = std::string(RELIABILITY_VIDEO_DIR) + (camcorder ? "/timed.m2ts" : "/timed.ts");
  fs::create_directories(RELIABILITY_VIDEO_DIR);
  EXPECT_TRUE(MakeTransportStream(path, camcorder));
  return path;
}

TEST_F(Reliability, TransportStreamClipsStartWhereAsked) {
  // The encoder's own demuxer never ends such a clip and starts it at 0 s.
  for (bool camcorder : {false, true}) {
    SCOPED_TRACE(camcorder ? "192-byte packets" : "188-byte packets");
    std::string input = dir / (camcorder ? "clip.m2ts" : "clip.ts");
    fs::copy_file(TransportStream(camcorder), input);
    Fields(input, input + ".mp3");
    Clip(true, "5", "7");
    auto began = Clock::now();
    EXPECT_EQ(Start(), kDone);
    EXPECT_LT(Seconds(Clock::now() - began), 5.0);
    EXPECT_NEAR(AudioSeconds(input + ".mp3"), 7.0, 0.3);
    // With -ovc copy a clip begins at a keyframe, somewhere in the sixth
    // second: its first half second plays 800 Hz, or 800 going into 900 Hz.
    const double hz = OpeningHz(input + ".mp3");
    EXPECT_GE(hz, 790) << "the clip begins before the input's sixth second";
    EXPECT_LE(hz, 895) << "the clip begins after the input's sixth second";
  }
}

TEST_F(Reliability, OnlyClipsOfTransportStreamsChangeTheCommandLine) {
  // What the encoder is given, by the content of the input (not its name).
  std::string args = dir / "args";
  setenv("RELIABILITY_ARGS", args.c_str(), 1);
  StandIn("record");
  std::string mpegPs = dir / "ps.mpg";
  ASSERT_TRUE(MakeWithFfmpeg(mpegPs, "-f lavfi -i testsrc=size=160x120:rate=25 " + TimedTone() +
                                         " -t 2 -c:v mpeg2video -c:a mp2 -f vob"));
  std::string disguised = dir / "ts.flv";
  fs::copy_file(TransportStream(false), disguised);
  const struct {
    std::string input;
    bool transportStream;
  } cases[] = {{Video(), false}, {mpegPs, false}, {TransportStream(true), true}, {disguised, true}};
  // Only a clip of a transport stream asks for the libavformat demuxer.
  for (const auto& c : cases) {
    for (bool clip : {false, true}) {
      Fields(c.input, dir / "out.mp3");
      Clip(clip, "5", "7");
      EXPECT_EQ(Start(), kDone) << c.input;
      std::vector<std::string> expected = {"-oac", "mp3lame", "-ovc", "copy", "-of", "rawaudio"};
      if (clip) expected.insert(expected.end(), {"-ss", "5", "-endpos", "7"});
      if (clip && c.transportStream) expected.insert(expected.end(), {"-demuxer", "lavf"});
      expected.insert(expected.end(), {c.input, "-o", dir / "out.mp3"});
      EXPECT_EQ(Lines(ReadFile(args)), expected) << c.input << (clip ? " clip" : " whole");
    }
  }
}

TEST_F(Reliability, DiskThatFillsUpIsNotADoneConversion) {
  // Room for the input and a few KiB: the encoder ignores its write errors,
  // exits 0 and its summary reports the whole size.
  std::string small = dir / "small";
  fs::create_directories(small);
  const size_t video = fs::file_size(Video());
  SmallDisk disk(small, (video / 4096 + 1) * 4096 + 16384);
  ASSERT_TRUE(disk.mounted()) << disk.error();
  std::string input = small + "/in.flv";
  fs::copy_file(Video(), input);
  Fields(input, input + ".mp3");

  EXPECT_EQ(Start(), kFailed + "输出不完整, 磁盘可能已满");
  ASSERT_TRUE(fs::exists(input + ".mp3")) << "the cut-short file stays where it is";
  EXPECT_LT(fs::file_size(input + ".mp3"), 40000u);
  EXPECT_NE(Tip(*form).find("Audio stream:"), std::string::npos) << Tip(*form);

  // Once there is room again, the same run is done.
  fs::remove(input + ".mp3");
  Fields(input, dir / "roomy.mp3");
  EXPECT_EQ(Start(), kDone);
}

TEST_F(Reliability, ClipProgressCountsTheClip) {
  // The encoder's own percentage is its place in the whole input: from 5 s
  // for 10 s of a 20 s video it runs about 29% to 81%.
  std::string input = dir / "twenty.flv";
  ASSERT_TRUE(MakeVideo(input, 20));
  Fields(input, input + ".mp3");
  Clip(true, "5", "10");
  EXPECT_EQ(Start(), kDone);
  std::vector<int> shown;
  for (const std::string& s : form->statuses) {
    if (s.rfind(kProgress, 0) != 0) continue;
    std::string figure = s.substr(kProgress.size());
    ASSERT_EQ(figure.back(), '.') << s;
    ASSERT_EQ(figure[figure.size() - 2], '%') << s;
    ASSERT_GE(figure.size(), 4u) << "two places at least, a blank before one digit: " << s;
    shown.push_back(std::atoi(figure.c_str()));
  }
  ASSERT_FALSE(shown.empty());
  EXPECT_LE(shown.front(), 10);
  EXPECT_GE(*std::max_element(shown.begin(), shown.end()), 90);
  EXPECT_LE(*std::max_element(shown.begin(), shown.end()), 100);
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  EXPECT_NEAR(AudioSeconds(input + ".mp3"), 10.0, 0.5);
}

// ---------------------------------------------------------------------------
// The output file: only the encoder's run replaces it, nothing deletes it.

TEST_F(Reliability, OldOutputIsUntouchedWhenTheEncoderDoesNotRun) {
  const char oldBytes[] = "old output \0\xff\xfe kept";  // with a NUL and bytes no text has
  const std::string old(oldBytes, sizeof oldBytes - 1);
  std::string input = dir / "in.flv";
  std::string output = input + ".mp3";
  fs::copy_file(Video(), input);
  Fields(input, output);

  struct Case {
    const char* name;
    std::string mode;  // stand-in mode; empty: no runnable encoder
    bool executable;
    std::string status;
  } cases[] = {
      {"missing encoder", "", true, kFailed + "找不到mencoder"},
      {"encoder not executable", "", false, kFailed + "找不到mencoder"},
      {"encoder fails at once", "fail", true, kFailed + "无法打开输入视频"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(output, old);
    if (!c.mode.empty()) {
      StandIn(c.mode);
    } else {
      std::string fake = dir / (std::string("nobin-") + (c.executable ? "x" : "r"));
      fs::create_directories(fake);
      fake += "/mencoder";
      if (!c.executable) {
        WriteFile(fake, "#!/bin/sh\necho hi > \"$7\"\n");
        chmod(fake.c_str(), 0644);
      }
      form->standIn = fake;
    }
    EXPECT_EQ(Start(), c.status);
    EXPECT_EQ(ReadFile(output), old);
  }
}

TEST_F(Reliability, RealEncoderReplacesAnOldOutput) {
  std::string input = dir / "in.flv";
  std::string output = input + ".mp3";
  fs::copy_file(Video(), input);
  WriteFile(output, "not an mp3 at all");
  Fields(input, output);

  EXPECT_EQ(Start(), kDone);
  EXPECT_NE(ReadFile(output).substr(0, 17), "not an mp3 at all");
  EXPECT_NEAR(AudioSeconds(output), 4.0, 0.5);
}

TEST_F(Reliability, AbortKeepsThePartialOutput) {
  // Real encoder on a longer video, aborted at its first progress line.
  std::string input = dir / "long.flv";
  ASSERT_TRUE(MakeVideo(input, 30));
  std::string output = input + ".mp3";
  Fields(input, output);
  form->onStatus = [&](const std::string& s) {
    if (s.rfind(kProgress, 0) == 0 && form->onStatus) {
      form->onStatus = nullptr;
      ClickAbort();
    }
  };
  EXPECT_EQ(Start(), kAborted);
  EXPECT_TRUE(fs::exists(output));
  EXPECT_EQ(ListDir(dir.path()), Sorted({"long.flv", "long.flv.mp3"}));

  // The stand-in writes "partial" before it is killed.
  StandIn("forever");
  form->onStatus = [&](const std::string& s) {
    if (s.rfind(kProgress, 0) == 0 && form->onStatus) {
      form->onStatus = nullptr;
      ClickAbort();
    }
  };
  EXPECT_EQ(Start(), kAborted);
  EXPECT_EQ(ReadFile(output), "partial");
}

// ---------------------------------------------------------------------------
// Clip fields: a clip the encoder cannot take is refused before it starts;
// otherwise the encoder gets exactly the numbers read from the fields.

struct ClipCase {
  const char* name;
  std::string start, length;
  std::string ss, endpos;  // the arguments expected; empty: refused
};

void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

class ClipFields : public Reliability, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(ClipFields, RefusedOrPassedExactly) {
  const ClipCase& c = GetParam();
  StandIn("record");
  std::string args = dir / "args";
  setenv("RELIABILITY_ARGS", args.c_str(), 1);
  std::string input = dir / "in.flv";
  std::string output = input + ".mp3";
  WriteFile(input, "video");
  Fields(input, output);
  Clip(true, c.start, c.length);

  std::string status = Start();
  if (c.ss.empty()) {
    EXPECT_EQ(status.rfind(kFailed, 0), 0u) << status;
    EXPECT_GT(status.size(), kFailed.size()) << "a reason follows";
    EXPECT_FALSE(fs::exists(args)) << "the encoder must not run";
    EXPECT_FALSE(fs::exists(output));
  } else {
    EXPECT_EQ(status, kDone);
    EXPECT_EQ(Lines(ReadFile(args)),
              (std::vector<std::string>{"-oac", "mp3lame", "-ovc", "copy", "-of", "rawaudio", "-ss",
                                        c.ss, "-endpos", c.endpos, input, "-o", output}));
  }
  EXPECT_EQ(ListDir(dir.path()).size(), c.ss.empty() ? 2u : 4u);  // bin, in.flv (+ args, output)
}

const std::string k300Digits = "1" + std::string(299, '0');

INSTANTIATE_TEST_SUITE_P(
    Values, ClipFields,
    ::testing::Values(
        ClipCase{"StartEmpty", "", "60", "0", "60"},
        ClipCase{"StartLetters", "abc", "60", "0", "60"},
        ClipCase{"StartDigitBlankDigit", "1 0", "60", "10", "60"},
        ClipCase{"StartNegative", "-5", "60", "", ""},
        ClipCase{"StartZero", "0", "60", "0", "60"},
        ClipCase{"StartOverflow", "1e400", "60", "", ""},
        ClipCase{"StartHex", "&HFF", "60", "255", "60"},
        ClipCase{"Start300Digits", k300Digits, "60", k300Digits, "60"},
        ClipCase{"StartBlanks", "   ", "60", "0", "60"},
        ClipCase{"LengthEmpty", "1", "", "", ""},
        ClipCase{"LengthLetters", "1", "abc", "", ""},
        ClipCase{"LengthDigitBlankDigit", "1", "1 0", "1", "10"},
        ClipCase{"LengthNegative", "1", "-5", "", ""},
        ClipCase{"LengthZero", "1", "0", "", ""},
        ClipCase{"LengthOverflow", "1", "1e400", "", ""},
        ClipCase{"LengthHex", "1", "&HFF", "1", "255"},
        ClipCase{"Length300Digits", "1", k300Digits, "1", k300Digits},
        ClipCase{"LengthBlanks", "1", "   ", "", ""}),
    [](const ::testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

TEST_F(Reliability, ClipFieldsAreIgnoredWithoutClipMode) {
  StandIn("record");
  std::string args = dir / "args";
  setenv("RELIABILITY_ARGS", args.c_str(), 1);
  std::string input = dir / "in.flv";
  Fields(input, input + ".mp3");
  Clip(false, "-5", "abc");
  EXPECT_EQ(Start(), kDone);
  EXPECT_EQ(Lines(ReadFile(args)),
            (std::vector<std::string>{"-oac", "mp3lame", "-ovc", "copy", "-of", "rawaudio", input,
                                      "-o", input + ".mp3"}));
}

// ---------------------------------------------------------------------------
// Misbehaving encoders.

TEST_F(Reliability, EncoderKilledFromOutsideIsReportedWithTheSignal) {
  StandIn("forever");
  std::string output = dir / "in.flv.mp3";
  Fields(dir / "in.flv", output);
  form->onStatus = [&](const std::string& s) {
    if (s.rfind(kProgress, 0) != 0 || !form->onStatus) return;
    form->onStatus = nullptr;
    std::vector<pid_t> kids = LiveChildren();
    ASSERT_EQ(kids.size(), 1u);
    kill(kids[0], SIGKILL);
  };
  EXPECT_EQ(Start(), kFailed + "mencoder异常终止 (信号 9)");
  EXPECT_EQ(ReadFile(output), "partial");
}

TEST_F(Reliability, AbortDuringASilentPauseIsServedAtOnce) {
  StandIn("silent");
  setenv("RELIABILITY_SECONDS", "5", 1);
  Fields(dir / "in.flv", dir / "in.flv.mp3");
  Clock::time_point clicked;
  form->onStatus = [&](const std::string& s) {
    if (s.rfind(kProgress, 0) != 0 || !form->onStatus) return;
    form->onStatus = nullptr;
    QTimer::singleShot(500, form.get(), [&] {
      clicked = Clock::now();
      ClickAbort();
    });
  };
  auto began = Clock::now();
  EXPECT_EQ(Start(), kAborted);
  auto ended = Clock::now();
  ASSERT_NE(clicked, Clock::time_point{});
  EXPECT_LT(Seconds(ended - clicked), 0.5) << "Abort waits for nothing";
  EXPECT_LT(Seconds(ended - began), 4.0) << "the silence was cut short";
}

TEST_F(Reliability, FloodOfOutputKeepsMemoryBounded) {
  StandIn("flood");
  setenv("RELIABILITY_MB", "100", 1);
  Fields(dir / "in.flv", dir / "in.flv.mp3");
  form->record = false;
#ifdef VORELDA_ASAN
  // AddressSanitizer holds freed blocks back (its quarantine), so the
  // resident size grows with all that was ever freed. Its count of the heap
  // in use, taken at every status update, is what must stay bounded here.
  long before = static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
  long peak = before;
  form->onStatus = [&](const std::string&) {
    peak = std::max(peak, static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024));
  };
  EXPECT_EQ(Start(), kDone);
#else
  long before = StatusKb("VmRSS");
  WriteFile("/proc/self/clear_refs", "5");  // restart the peak (VmHWM) from now
  EXPECT_EQ(Start(), kDone);
  long peak = StatusKb("VmHWM");
#endif
  RecordProperty("growth_kb", std::to_string(peak - before));
  EXPECT_GT(form->count, 1000) << "progress was shown all along";
  EXPECT_LT(peak - before, 20 * 1024) << "kB above the memory in use before the run";
}

TEST_F(Reliability, NulAndInvalidBytesKeepTheWindowSane) {
  StandIn("garbage");
  Fields(dir / "in.flv", dir / "in.flv.mp3");
  EXPECT_EQ(Start(), kDone);
  ASSERT_TRUE(form->SawProgress());
  for (const std::string& s : form->statuses) {
    EXPECT_EQ(s.find('\0'), std::string::npos);
    EXPECT_EQ(QString::fromStdString(s).toStdString(), s) << "valid UTF-8";
  }
  EXPECT_EQ(form->statuses[1], kProgress + "\xEF\xBF\xBD 1%.") << "bad bytes shown as U+FFFD";
  EXPECT_TRUE(form->isVisible());
}

TEST_F(Reliability, GrandchildHoldingThePipeDoesNotHoldTheRun) {
  // The encoder exits while a process it left keeps the pipe open: the run
  // ends about half a second after the encoder's exit.
  StandIn("grandchild");
  std::string pidFile = PidFile();
  Fields(dir / "in.flv", dir / "in.flv.mp3");
  auto began = Clock::now();
  EXPECT_EQ(Start(), kDone);
  RecordProperty("run_seconds", std::to_string(Seconds(Clock::now() - began)));
  EXPECT_LT(Seconds(Clock::now() - began), 5.0);
  EXPECT_TRUE(Alive(std::atol(ReadFile(pidFile).c_str()))) << "the grandchild was not ours to end";

  // With the encoder still running beside its grandchild, Abort is served
  // at once.
  StandIn("grandstay");
  PidFile();
  Clock::time_point clicked;
  form->onStatus = [&](const std::string& s) {
    if (s.rfind(kProgress, 0) != 0 || !form->onStatus) return;
    form->onStatus = nullptr;
    QTimer::singleShot(200, form.get(), [&] {
      clicked = Clock::now();
      ClickAbort();
    });
  };
  EXPECT_EQ(Start(), kAborted);
  ASSERT_NE(clicked, Clock::time_point{});
  EXPECT_LT(Seconds(Clock::now() - clicked), 0.5);
}

TEST_F(Reliability, EncoderThatClosesItsOutputButLingersIsNotASuccess) {
  // The run cannot tell such an encoder from one still finishing its file;
  // Start ends it, and says so.
  StandIn("closeout");
  std::string output = dir / "in.flv.mp3";
  Fields(dir / "in.flv", output);
  auto began = Clock::now();
  EXPECT_EQ(Start(), kFailed + "mencoder未正常退出");
  EXPECT_LT(Seconds(Clock::now() - began), 10.0);
  EXPECT_TRUE(LiveChildren().empty());
  EXPECT_EQ(ReadFile(output), "partial");
}

TEST_F(Reliability, EncoderThatHangsAfterItsSummaryIsEnded) {
  StandIn("hang");
  std::string output = dir / "in.flv.mp3";
  Fields(dir / "in.flv", output);
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(100);
  auto began = Clock::now();
  EXPECT_EQ(Start(), kFailed + "mencoder完成后未退出");
  double took = Seconds(Clock::now() - began);
  RecordProperty("run_seconds", std::to_string(took));
  EXPECT_GT(took, 4.5);
  EXPECT_LT(took, 6.5);
  EXPECT_GT(ticks, 30) << "the window was served while it waited";
  EXPECT_TRUE(LiveChildren().empty()) << "the encoder is gone";
  EXPECT_EQ(ReadFile(output), "ID3-stand-in-audio") << "its file stays";
}

// ---------------------------------------------------------------------------
// Long use: many runs in one window leave nothing behind.

TEST_F(Reliability, TwoHundredRunsLeakNothing) {
  StandIn("quick");
  std::string output = dir / "in.flv.mp3";
  Fields(dir / "in.flv", output);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Start(), kDone);  // warm up Qt's own resources
  ASSERT_TRUE(NoChildrenWithin(2));
  size_t fdsBefore = OpenFds();

  int failed = 0;
  for (int i = 0; i < 200; ++i) failed += Start() != kDone;
  EXPECT_EQ(failed, 0);

  EXPECT_LE(OpenFds(), fdsBefore);
  EXPECT_TRUE(OwnZombies().empty());
  EXPECT_TRUE(LiveChildren().empty());
  EXPECT_EQ(ReadFile(output), "ID3-stand-in-audio");
}

// ---------------------------------------------------------------------------
// Abort at awkward moments; none of them ends a process we did not start.

TEST_F(Reliability, AbortWhileIdleAndTwiceInARowEndsNothingElse) {
  pid_t stranger = Stranger("mencoder");
  ASSERT_TRUE(Alive(stranger));
  StandIn("quick");
  Fields(dir / "in.flv", dir / "in.flv.mp3");

  ClickAbort();
  ClickAbort();
  EXPECT_EQ(Status(), "设置输入视频和输出路径后点击开始") << "an idle Abort shows nothing";
  EXPECT_EQ(Start(), kDone) << "Start clears an earlier Abort";

  // Twice during a run, with a Start click in between that is not served.
  StandIn("forever");
  form->onStatus = [&](const std::string& s) {
    if (s.rfind(kProgress, 0) != 0 || !form->onStatus) return;
    form->onStatus = nullptr;
    QTimer::singleShot(0, form.get(), [&] {
      ClickAbort();
      form->StartClicked();
      ClickAbort();
    });
  };
  EXPECT_EQ(Start(), kAborted);
  EXPECT_EQ(form->Count("开始转换到mp3"), 1) << "no nested run";

  // And with the real encoder's own name and a real conversion.
  form->standIn.clear();
  std::string input = dir / "in.flv";
  fs::copy_file(Video(), input);
  EXPECT_EQ(Start(), kDone);
  ClickAbort();

  EXPECT_TRUE(Alive(stranger)) << "a process we did not start was ended";
}

TEST_F(Reliability, AbortDuringTheLastChunk) {
  StandIn("lastchunk");
  std::string output = dir / "in.flv.mp3";
  Fields(dir / "in.flv", output);
  bool clicked = false;
  form->onStatus = [&](const std::string& s) {
    if (s.find("100%") == std::string::npos || clicked) return;
    clicked = true;
    ClickAbort();
  };
  EXPECT_EQ(Start(), kAborted);
  EXPECT_TRUE(clicked);
  EXPECT_EQ(ReadFile(output), "ID3-stand-in-audio");
}

TEST_F(Reliability, ClosingTheWindowMidRunEndsOurEncoder) {
  StandIn("forever");
  Fields(dir / "in.flv", dir / "in.flv.mp3");
  bool closedAtOnce = true;
  form->onStatus = [&](const std::string& s) {
    if (s.rfind(kProgress, 0) != 0 || !form->onStatus) return;
    form->onStatus = nullptr;
    QTimer::singleShot(100, form.get(), [&] { closedAtOnce = form->close(); });
  };
  auto began = Clock::now();
  EXPECT_EQ(Start(), kAborted);
  EXPECT_LT(Seconds(Clock::now() - began), 10.0);
  EXPECT_FALSE(closedAtOnce) << "the window waits for the run to end";
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(LiveChildren().empty());
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  // The app must not quit when a test closes its window.
  app.setQuitOnLastWindowClosed(false);
  return RUN_ALL_TESTS();
}
