// The Linux benchmark program: one measurement per process, so that the
// peak memory it reports belongs to that measurement alone.
//
//   bench_qt tool  INPUT OUTPUT [ENCODER]            a conversion through the
//                                                    window: Text1/Text2 set,
//                                                    Command1 clicked; header_s
//                                                    is the time the finished
//                                                    MP3's header took
//   bench_qt bare  INPUT OUTPUT null|pipe [ENCODER]  the encoder alone with the
//                                                    same arguments, its output
//                                                    to /dev/null or to a pipe
//                                                    drained by read()
//   bench_qt abort INPUT OUTPUT DELAY_MS [ENCODER]   a conversion through the
//                                                    window, Command4 clicked
//                                                    DELAY_MS into it
//
// Each prints one line of key=value pairs; a status text comes last, as
// status=..., and runs to the end of the line. The encoder is the one the
// window would run (beside the program, else on PATH) unless ENCODER names
// a stand-in by its full path; the window then runs that program under its
// own file name.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "encoder/cmdline.h"
#include "encoder/locate.h"
#include "window/form1_qt.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double CpuSeconds(int who) {
  struct rusage ru;
  std::memset(&ru, 0, sizeof ru);
  getrusage(who, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Peak resident memory of this process in KiB, from /proc/self/status.
long PeakKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 6, "VmHWM:") == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// Children of this process still alive (not zombies); each is killed.
int KillLeftovers() {
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  const long self = static_cast<long>(getpid());
  int found = 0;
  while (struct dirent* d = readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(d->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    std::ifstream in(std::string("/proc/") + d->d_name + "/stat");
    std::string stat;
    std::getline(in, stat);
    size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 4 > stat.size()) continue;
    char state = stat[close + 2];
    long ppid = std::strtol(stat.c_str() + close + 4, nullptr, 10);
    if (ppid != self || state == 'Z') continue;
    ++found;
    kill(static_cast<pid_t>(pid), SIGKILL);
    waitpid(static_cast<pid_t>(pid), nullptr, 0);
  }
  closedir(proc);
  return found;
}

vorelda::EncoderJob Job(const char* input, const char* output) {
  vorelda::EncoderJob job;
  job.input = input;
  job.output = output;
  job.clipMode = 0;
  job.startText = "1";
  job.lengthText = "60";
  return job;
}

template <typename T>
T* Control(QWidget& form, const char* name) {
  T* control = form.findChild<T*>(QString::fromLatin1(name));
  if (!control) {
    std::fprintf(stderr, "bench_qt: the window has no %s\n", name);
    std::exit(2);
  }
  return control;
}

// The window, running the stand-in encoder when one is named.
class BenchForm : public vorelda::Form1 {
 public:
  explicit BenchForm(std::string standIn) : standIn_(std::move(standIn)) {}

  vorelda::EncoderLocation Encoder() override {
    vorelda::EncoderLocation where = Form1::Encoder();
    if (!standIn_.empty()) {
      where.encoderPath = standIn_;
      where.imageName = standIn_.substr(standIn_.rfind('/') + 1);
    }
    return where;
  }

  vorelda::HeaderResult AddInfoHeader(const std::string& path, const vorelda::EncoderTag& encoder,
                                      uint64_t keepFrames) override {
    Clock::time_point t0 = Clock::now();
    headerResult = Form1::AddInfoHeader(path, encoder, keepFrames);
    headerSeconds = Seconds(Clock::now() - t0);
    return headerResult;
  }

  double headerSeconds = -1;  // -1: no header was tried
  vorelda::HeaderResult headerResult = vorelda::HeaderResult::NotCleanAudio;

 private:
  std::string standIn_;
};

// The window, shown and loaded, with the paths filled in as Browse would.
struct Window {
  BenchForm form;
  QPushButton* start = nullptr;
  QPushButton* abort = nullptr;
  QLabel* status = nullptr;

  Window(const char* input, const char* output, const std::string& encoder) : form(encoder) {
    form.show();
    QCoreApplication::processEvents();
    Control<QLineEdit>(form, "Text1")->setText(QString::fromUtf8(input));
    Control<QLineEdit>(form, "Text2")->setText(QString::fromUtf8(output));
    start = Control<QPushButton>(form, "Command1");
    abort = Control<QPushButton>(form, "Command4");
    status = Control<QLabel>(form, "Label1");
  }
  std::string Status() const { return status->text().toStdString(); }
};

int Tool(int argc, char** argv, const char* input, const char* output,
         const std::string& encoder) {
  QApplication app(argc, argv);
  Window window(input, output, encoder);

  double self0 = CpuSeconds(RUSAGE_SELF);
  double child0 = CpuSeconds(RUSAGE_CHILDREN);
  Clock::time_point t0 = Clock::now();
  window.start->click();  // Start runs the whole conversion inside the click
  double wall = Seconds(Clock::now() - t0);
  double self = CpuSeconds(RUSAGE_SELF) - self0;
  double child = CpuSeconds(RUSAGE_CHILDREN) - child0;

  std::printf("wall_s=%.3f self_cpu_s=%.3f child_cpu_s=%.3f hwm_kb=%ld leftover=%d header_s=%.3f "
              "header_written=%d status=%s\n",
              wall, self, child, PeakKb(), KillLeftovers(), window.form.headerSeconds,
              window.form.headerResult == vorelda::HeaderResult::Written ? 1 : 0,
              window.Status().c_str());
  return 0;
}

int Bare(const char* input, const char* output, bool toPipe, const std::string& encoder) {
  std::string program = encoder.empty() ? vorelda::LocateEncoder().encoderPath : encoder;
  std::vector<std::string> args = vorelda::MakeArgs(program, Job(input, output));
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);

  int fds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (toPipe) {
    if (pipe2(fds, O_CLOEXEC) != 0) return 2;
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }

  double child0 = CpuSeconds(RUSAGE_CHILDREN);
  Clock::time_point t0 = Clock::now();
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (toPipe) close(fds[1]);
  if (rc != 0) {
    std::fprintf(stderr, "bench_qt: cannot start %s\n", argv[0]);
    return 2;
  }
  if (toPipe) {
    std::vector<char> buffer(65536);
    for (;;) {
      ssize_t n = read(fds[0], buffer.data(), buffer.size());
      if (n > 0) continue;
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    close(fds[0]);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  double wall = Seconds(Clock::now() - t0);
  double child = CpuSeconds(RUSAGE_CHILDREN) - child0;
  std::printf("wall_s=%.3f child_cpu_s=%.3f exit=%d\n", wall, child,
              WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  return 0;
}

int Abort(int argc, char** argv, const char* input, const char* output, int delayMs,
          const std::string& encoder) {
  QApplication app(argc, argv);
  Window window(input, output, encoder);

  Clock::time_point started, due, clicked;
  std::string statusAtClick;
  QTimer timer;
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    clicked = Clock::now();
    statusAtClick = window.Status();
    window.abort->click();
  });

  QTimer::singleShot(0, [&] {
    started = Clock::now();
    due = started + std::chrono::milliseconds(delayMs);
    timer.start(delayMs);
    window.start->click();
    Clock::time_point ended = Clock::now();
    bool fired = clicked != Clock::time_point();
    std::printf("latency_ms=%.1f from_due_ms=%.1f ran_s=%.2f fired=%d busy=%d leftover=%d status=%s\n",
                fired ? Seconds(ended - clicked) * 1e3 : -1.0,
                fired ? Seconds(ended - due) * 1e3 : -1.0, Seconds(ended - started), fired ? 1 : 0,
                statusAtClick.rfind("正在转换", 0) == 0 ? 1 : 0, KillLeftovers(),
                window.Status().c_str());
    QCoreApplication::quit();
  });
  return app.exec();
}

int Usage() {
  std::fputs(
      "usage: bench_qt tool INPUT OUTPUT [ENCODER]\n"
      "       bench_qt bare INPUT OUTPUT null|pipe [ENCODER]\n"
      "       bench_qt abort INPUT OUTPUT DELAY_MS [ENCODER]\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  const std::string mode = argv[1];
  // The stand-in encoder, when one is named, follows the mode's own arguments.
  auto encoderAt = [&](int index) { return argc > index ? std::string(argv[index]) : std::string(); };
  if (mode == "tool" && argc <= 5) return Tool(argc, argv, argv[2], argv[3], encoderAt(4));
  if (mode == "bare" && argc >= 5 && argc <= 6)
    return Bare(argv[2], argv[3], std::strcmp(argv[4], "pipe") == 0, encoderAt(5));
  if (mode == "abort" && argc >= 5 && argc <= 6)
    return Abort(argc, argv, argv[2], argv[3], std::atoi(argv[4]), encoderAt(5));
  return Usage();
}
