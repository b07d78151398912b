// The Windows benchmark program, run under Wine: one measurement per
// process, so that the peak working set it reports belongs to that
// measurement alone. The encoder is mencoder.exe in the folder named on the
// command line (the stand-in, as the script places it); SCENARIO goes to it
// through VORELDA_FAKE_SCENARIO.
//
//   bench_win32 tool  FOLDER SCENARIO            RunCmd as Start runs it, with
//                                                a hidden window's message
//                                                pump and a Static status line
//   bench_win32 bare  FOLDER SCENARIO            the same command line, its
//                                                output drained by ReadFile
//   bench_win32 barechild FOLDER SCENARIO        as bare, but read through
//                                                the program's own child (a
//                                                read always waiting, 256
//                                                bytes): the reader's cost
//                                                without the run loop and
//                                                its window
//   bench_win32 abort FOLDER SCENARIO DELAY_MS   as tool, with the abort
//                                                requested by a WM_TIMER
//   bench_win32 ticks FOLDER SCENARIO PIPE_BYTES [PAUSE_MS]
//                                                as tool, timed as Windows
//                                                times it: every wait of the
//                                                run rounded up to whole
//                                                15.625 ms ticks; the pipe
//                                                PIPE_BYTES big ("own": the
//                                                program's own child); with
//                                                PAUSE_MS, that pause after
//                                                each short read. The
//                                                encoder is the rate stand-in;
//                                                its report of the time its
//                                                writes waited joins the line.
//
// tool and abort lines give the program's own CPU time (self_cpu_s, user
// and kernel) beside the wall time.
//
// The window's events and status line go through the program's own
// Win32Platform. Each mode prints one line of key=value pairs; status=...
// comes last and runs to the end of the line.
#include <windows.h>
#include <psapi.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "clock_win32.h"
#include "encoder/child.h"
#include "encoder/child_win32.h"
#include "encoder/cmdline.h"
#include "encoder/runcmd.h"
#include "window/controller.h"
#include "window/layout_win32.h"
#include "window/platform_win32.h"
#include "system/handle_win32.h"
#include "system/killproc.h"
#include "system/text_win32.h"

namespace {

const UINT_PTR kAbortTimer = 1;

// The period of the Windows timer at its default resolution (64 Hz).
const double kTickMs = 15.625;

unsigned long PeakWorkingSetKb() {
  PROCESS_MEMORY_COUNTERS counters;
  ZeroMemory(&counters, sizeof(counters));
  counters.cb = sizeof(counters);
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) return 0;
  return static_cast<unsigned long>(counters.PeakWorkingSetSize / 1024);
}

// User and kernel time this process has used, in seconds.
double SelfCpuSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1;
  auto seconds = [](const FILETIME& t) {
    ULARGE_INTEGER v;
    v.LowPart = t.dwLowDateTime;
    v.HighPart = t.dwHighDateTime;
    return static_cast<double>(v.QuadPart) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

std::string CommandLineFor(const std::string& folder) {
  vorelda::EncoderJob job;
  job.input = folder + "\\input.flv";
  job.output = folder + "\\output.mp3";
  job.clipMode = 0;
  job.startText = "1";
  job.lengthText = "60";
  return vorelda::MakeCmdLine(folder, job);
}

// A wait of ms as Windows times it at the default resolution: whole ticks,
// here in whole milliseconds rounded up (10 gives 16, 20 gives 32).
int OnTicks(int ms) {
  if (ms <= 0) return ms;
  return static_cast<int>(std::ceil(std::ceil(ms / kTickMs) * kTickMs));
}

std::string ReadSmallFile(const std::string& path) {
  std::string text;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[512];
    size_t n = std::fread(buffer, 1, sizeof(buffer), f);
    text.assign(buffer, n);
    std::fclose(f);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The window the run serves: hidden, with a Static control as its status
// line, both served by the program's Win32Platform. WM_TIMER asks for the
// abort the way Abort's click does.
class BenchWindow : public vorelda::RunHost {
 public:
  bool Create() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc;
    ZeroMemory(&wc, sizeof(wc));
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &BenchWindow::Proc;
    wc.hInstance = instance;
    wc.lpszClassName = L"VoreldaBench";
    if (!RegisterClassExW(&wc)) return false;
    form_ = CreateWindowExW(0, L"VoreldaBench", L"Vorelda bench", WS_OVERLAPPEDWINDOW, 0, 0, 665,
                            126, nullptr, nullptr, instance, nullptr);
    if (!form_) return false;
    SetWindowLongPtrW(form_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    HWND status = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP, 19,
                                  92, 216, 17, form_,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(vorelda::kIdLabel1)),
                                  instance, nullptr);
    platform_.Attach(form_);
    return status != nullptr;
  }
  ~BenchWindow() override {
    if (form_) DestroyWindow(form_);
  }

  void ScheduleAbort(UINT delayMs) {
    due_ = NowMs() + delayMs;
    SetTimer(form_, kAbortTimer, delayMs, nullptr);
  }

  void ProcessEvents() override { platform_.ProcessEvents(); }
  void SetStatus(const std::string& text) override {
    platform_.SetStatus(text);
    status_text_ = text;
  }
  bool AbortRequested() override { return aborted_; }

  const std::string& Status() const { return status_text_; }
  double ClickedMs() const { return clicked_; }
  double DueMs() const { return due_; }
  const std::string& StatusAtClick() const { return status_at_click_; }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<BenchWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && message == WM_TIMER && wparam == kAbortTimer) {
      KillTimer(hwnd, kAbortTimer);
      self->Abort();
      return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  void Abort() {  // what Abort's click does
    clicked_ = NowMs();
    status_at_click_ = status_text_;
    aborted_ = true;
    vorelda::KillProc("mencoder.exe");
  }

  vorelda::Win32Platform platform_;
  HWND form_ = nullptr;
  std::string status_text_;
  std::string status_at_click_;
  bool aborted_ = false;
  double due_ = 0;
  double clicked_ = 0;
};

const char* EndName(vorelda::RunEnd end) {
  switch (end) {
    case vorelda::RunEnd::EmptyCommand: return "empty";
    case vorelda::RunEnd::PipeFailed: return "pipe-failed";
    case vorelda::RunEnd::NotFound: return "not-found";
    case vorelda::RunEnd::OutputEnded: return "ended";
    case vorelda::RunEnd::Aborted: return "aborted";
    case vorelda::RunEnd::TimedOut: return "timed-out";
    case vorelda::RunEnd::Hung: return "hung";
    case vorelda::RunEnd::Stalled: return "stalled";
  }
  return "?";
}

struct ToolRun {
  int abortDelayMs = -1;  // -1: no abort
  long pipeBytes = -1;    // -1: the program's own child
  bool onTicks = false;   // waits rounded up to whole timer ticks
  int pauseMs = 0;        // a pause after each short read (the ticks mode)
};

int Tool(const std::string& folder, const ToolRun& how) {
  const int abortDelayMs = how.abortDelayMs;
  BenchWindow window;
  if (!window.Create()) {
    std::fprintf(stderr, "bench_win32: no window\n");
    return 2;
  }
  window.SetStatus(vorelda::kStatusStarting);
  vorelda::EncoderCommand command;
  command.cmdLine = CommandLineFor(folder);
  std::unique_ptr<vorelda::Child> child =
      how.pipeBytes < 0 ? vorelda::NewChild()
                        : vorelda::NewWin32Child(static_cast<unsigned long>(how.pipeBytes));
  vorelda::RunOptions options = vorelda::Win32StartOptions();
  if (how.pauseMs > 0) options.gatherMs = how.pauseMs;
  // The loop's only timed waits: the pause after a short read, if any, and
  // the wait for output.
  if (how.onTicks) {
    options.gatherMs = OnTicks(options.gatherMs);
    options.pollMs = OnTicks(options.pollMs);
  }
  const std::string report = folder + "\\write-report.txt";
  if (how.onTicks) {
    DeleteFileA(report.c_str());
    SetEnvironmentVariableA("VORELDA_WRITE_REPORT", report.c_str());
  }
  // An abort that never lands must not keep the bench waiting forever.
  if (abortDelayMs >= 0) options.timeoutSecs = 60;

  const double started = NowMs();
  const double cpuBefore = SelfCpuSeconds();
  if (abortDelayMs >= 0) window.ScheduleAbort(static_cast<UINT>(abortDelayMs));
  vorelda::RunOutcome out = vorelda::RunCmd(command, options, *child, window);
  child.reset();
  vorelda::KillProc("mencoder.exe");
  const bool aborted = window.AbortRequested();
  window.SetStatus(aborted ? vorelda::kStatusAborted : vorelda::kStatusDone);
  const double ended = NowMs();
  const double cpu = SelfCpuSeconds() - cpuBefore;

  if (how.onTicks) {
    std::string written = ReadSmallFile(report);
    DeleteFileA(report.c_str());
    std::printf("wall_s=%.3f pipe=%lu gather_ms=%d poll_ms=%d %s end=%s status=%s\n",
                (ended - started) / 1000.0,
                how.pipeBytes < 0 ? vorelda::kPipeBytes : static_cast<unsigned long>(how.pipeBytes),
                options.gatherMs, options.pollMs,
                written.empty() ? "report=none" : written.c_str(), EndName(out.end),
                window.Status().c_str());
  } else if (abortDelayMs < 0) {
    std::printf("wall_s=%.3f self_cpu_s=%.3f hwm_kb=%lu end=%s status=%s\n",
                (ended - started) / 1000.0, cpu, PeakWorkingSetKb(), EndName(out.end),
                window.Status().c_str());
  } else {
    bool fired = window.ClickedMs() > 0;
    std::printf(
        "latency_ms=%.1f from_due_ms=%.1f ran_s=%.2f self_cpu_s=%.3f fired=%d busy=%d end=%s "
        "status=%s\n",
                fired ? ended - window.ClickedMs() : -1.0,
                fired ? ended - window.DueMs() : -1.0, (ended - started) / 1000.0, cpu, fired ? 1 : 0,
                window.StatusAtClick().rfind("正在转换", 0) == 0 ? 1 : 0, EndName(out.end),
                window.Status().c_str());
  }
  return 0;
}

int Bare(const std::string& folder) {
  SECURITY_ATTRIBUTES sa;
  ZeroMemory(&sa, sizeof(sa));
  sa.nLength = sizeof(sa);
  sa.lpSecurityDescriptor = nullptr;
  sa.bInheritHandle = TRUE;

  vorelda::ScopedHandle readEnd, writeEnd;
  if (!CreatePipe(readEnd.Receive(), writeEnd.Receive(), &sa, 0)) return 2;
  SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOA si;
  ZeroMemory(&si, sizeof(si));
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  si.hStdOutput = writeEnd.Get();
  si.hStdError = writeEnd.Get();
  si.wShowWindow = SW_HIDE;

  PROCESS_INFORMATION pi;
  ZeroMemory(&pi, sizeof(pi));
  std::string ansi = vorelda::ToAnsi(CommandLineFor(folder));
  std::vector<char> line(ansi.begin(), ansi.end());
  line.push_back('\0');

  const double started = NowMs();
  if (!CreateProcessA(nullptr, line.data(), &sa, &sa, TRUE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                      &si, &pi)) {
    std::fprintf(stderr, "bench_win32: cannot start %s\n", line.data());
    return 2;
  }
  vorelda::ScopedHandle process(pi.hProcess), thread(pi.hThread);
  writeEnd.Close();

  std::vector<char> buffer(4096);
  DWORD got = 0;
  while (ReadFile(readEnd.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
  }
  WaitForSingleObject(process.Get(), INFINITE);
  const double ended = NowMs();
  DWORD code = 0;
  GetExitCodeProcess(process.Get(), &code);
  std::printf("wall_s=%.3f exit=%lu\n", (ended - started) / 1000.0, code);
  return 0;
}

// The program's own child and its reader, without the run loop and the
// window: 256-byte reads as the tool asks for them.
int BareChild(const std::string& folder) {
  vorelda::EncoderCommand command;
  command.cmdLine = CommandLineFor(folder);
  std::unique_ptr<vorelda::Child> child = vorelda::NewChild();
  const vorelda::RunOptions tool = vorelda::Win32StartOptions();
  std::vector<char> buffer(static_cast<size_t>(tool.chunkSize));
  const double started = NowMs();
  const double cpuBefore = SelfCpuSeconds();
  unsigned long error = 0;
  if (child->Launch(command, &error) != vorelda::LaunchStatus::Started) {
    std::fprintf(stderr, "bench_win32: cannot start %s\n", command.cmdLine.c_str());
    return 2;
  }
  for (;;) {
    vorelda::WaitStatus w = child->Wait(tool.pollMs);
    if (w == vorelda::WaitStatus::Ended) break;
    if (w == vorelda::WaitStatus::Readable && child->Read(buffer.data(), tool.chunkSize) <= 0) break;
  }
  vorelda::ChildExit exit = child->Status(60000);
  const double ended = NowMs();
  const double cpu = SelfCpuSeconds() - cpuBefore;
  child->Close();
  std::printf("wall_s=%.3f self_cpu_s=%.3f exit=%d\n", (ended - started) / 1000.0, cpu,
              exit.kind == vorelda::ChildExit::Exited ? exit.code : -1);
  return 0;
}

int Usage() {
  std::fputs(
      "usage: bench_win32 tool FOLDER SCENARIO\n"
      "       bench_win32 bare FOLDER SCENARIO\n"
      "       bench_win32 barechild FOLDER SCENARIO\n"
      "       bench_win32 abort FOLDER SCENARIO DELAY_MS\n"
      "       bench_win32 ticks FOLDER SCENARIO PIPE_BYTES [PAUSE_MS]\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  const std::string mode = argv[1];
  const std::string folder = argv[2];
  SetEnvironmentVariableA("VORELDA_FAKE_SCENARIO", argv[3]);
  int rc = 2;
  ToolRun how;
  if (mode == "tool") {
    rc = Tool(folder, how);
  } else if (mode == "bare") {
    rc = Bare(folder);
  } else if (mode == "barechild") {
    rc = BareChild(folder);
  } else if (mode == "abort" && argc >= 5) {
    how.abortDelayMs = std::atoi(argv[4]);
    rc = Tool(folder, how);
  } else if (mode == "ticks" && argc >= 5) {
    how.pipeBytes = std::strcmp(argv[4], "own") == 0 ? -1 : std::atol(argv[4]);
    how.onTicks = true;
    if (argc >= 6) how.pauseMs = std::atoi(argv[5]);
    rc = Tool(folder, how);
  } else {
    return Usage();
  }
  std::fflush(stdout);
  return rc;
}
