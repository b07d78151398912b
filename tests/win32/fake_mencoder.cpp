// fake_mencoder.exe: a stand-in for the encoder in the Windows tests. Copy it
// beside the program as mencoder.exe. It replays output recorded from the
// real encoder (tests/win32/fixtures/mencoder-transcript.txt, built in) and
// behaves as the scenario asks.
//
// The scenario comes from the environment variable VORELDA_FAKE_SCENARIO;
// when that is unset or empty, from the first line of a file named
// fake-scenario.txt in the folder of the running exe; otherwise "replay".
// Children inherit the environment, so a test sets the variable before it
// starts the program that runs the encoder.
//
//   replay          the recorded output in small writes with short pauses;
//                   exit 0. (default)
//   nul             a few progress lines with NUL bytes inside them; exit 0.
//   silent:N        one line, then nothing for N seconds, then a last line;
//                   exit 0.
//   fail            the real encoder's messages for a missing input file
//                   (banner on stdout, errors on stderr, naming the input
//                   path from the command line in UTF-8, as the real one
//                   does); exit 1, no output file.
//   flood:MB        exactly MB mebibytes (may be fractional) of progress
//                   lines, as fast as they go; exit 0.
//   long:SECONDS    the recorded header, then ten progress lines a second
//                   for SECONDS seconds (0% to 100%), then the recorded
//                   trailer; exit 0. For tests that abort a run.
//   grandchild[:S]  one line, then starts a copy of itself that inherits the
//                   pipe and sleeps S seconds (default 60), prints
//                   "spawned pid N" and exits 0 at once.
//   short[:N]       the recorded output like replay, but the file holds N
//                   bytes (default 1) fewer than its closing summary says.
//   hang            the recorded output like replay, summary included, then
//                   neither writes nor exits for a minute.
//   clipspin        the recorded header and a few progress lines, then an
//                   MP3 of real 44.1 kHz frames as long as the -endpos clip,
//                   and neither writes nor exits for a minute (no summary).
//   input:SCENARIO  as SCENARIO, but an input that is not there ends the run
//                   as fail does first, as the real encoder does: it opens
//                   its input before its output.
//   copy            opens the input by its name from the wide command line,
//                   as the real encoder does, and writes its bytes to the
//                   output, with a few progress lines and no summary; exit
//                   0. An input it cannot open gives the "missing" ending.
//
// Endings recorded from the real encoder (fixtures/mencoder-NAME.txt),
// replayed line by line, the last progress line held for half a second:
//   clip            -ss 30 -endpos 10 of a 90 s video: "Pos:" runs 0 to
//                   10 s while the percentage runs 36% to 46%; exit 0.
//   diskfull        a 20 s video onto a disk with 100 KiB free: the summary
//                   says 294622 bytes, the file holds the 102400 that fitted;
//                   exit 0.
//   nosound         a video without sound: a summary with no audio stream,
//                   a 0-byte file; exit 0.
//   missing         the input does not exist; exit 1, no output file.
//   notvideo        a text file named .flv; exit 1, no output file.
//   readonly        the output folder is read-only; exit 1, no output file.
//   soundonly       an .m4a file, sound without video; exit 1, no output file.
//   spin            -ss 5 -endpos 7 of an H.264/AAC transport stream: the
//                   percentage reaches 99%, then the encoder spins without a
//                   summary; here it sleeps a minute, leaving 93600 bytes.
//   mp3             a 2 s video: the file holds the real MP3 the encoder
//                   wrote (fixtures/mencoder-mp3.mp3); exit 0.
// and from the Windows encoder (fixtures/mencoder-win32-NAME.txt):
//   opus            an MP4 with Opus sound, which it cannot decode: a 0-byte
//                   file; exit 0.
//   cutend          an MP4 cut short, its index at the end: "moov atom not
//                   found"; exit 1, no output file.
//   cutfront        an MP4 cut short, its index at the front: "partial file",
//                   11.4 s of 20; exit 0.
//   change          a transport stream whose sound changes rate and channels
//                   midway: "Audio format change detected!"; exit 0.
//
// The other scenarios but fail and copy write the file named after -o, when the
// command line has one: a few bytes at the start, the rest at the end. Where
// the output printed has a closing summary ("Audio stream: ... size: N
// bytes") the file ends up exactly N bytes long, as with the real encoder;
// without one it gets 417 + 4096 bytes. If the file cannot be created it
// prints an error and exits 1.
//
// Like the real encoder (MPlayer's own Windows code), it takes its arguments
// from the wide command line with CommandLineToArgvW, holds them as UTF-8
// and opens its files through the wide calls: any name reaches it whole.
//
// Other variables:
//   VORELDA_FAKE_ARGS=path     the exe writes its own command line, exactly
//                              as GetCommandLineW gives it, in UTF-8, to
//                              that file.
//   VORELDA_FAKE_PIDFILE=path  --vorelda-spawn writes the new pid there.
//
// Helper modes, chosen by the first argument (they ignore the scenario):
//   --vorelda-sleep N          sleeps N seconds, exit 0.
//   --vorelda-spawn EXE N      starts "EXE" --vorelda-sleep N, inheriting
//                              the standard handles, prints "spawned pid P",
//                              writes P to VORELDA_FAKE_PIDFILE if set,
//                              exits 0 (3 if it could not start EXE).
//
// A write to a closed pipe ends the exe with code 2, as the real encoder
// does when its output goes away.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const unsigned char kTranscript[] = {
#include "encoder_transcript.inc"
};
const std::string kRecorded(reinterpret_cast<const char*>(kTranscript), sizeof(kTranscript));

const unsigned char kClipBytes[] = {
#include "transcript_clip.inc"
};
const unsigned char kDiskFullBytes[] = {
#include "transcript_diskfull.inc"
};
const unsigned char kNoSoundBytes[] = {
#include "transcript_nosound.inc"
};
const unsigned char kMissingBytes[] = {
#include "transcript_missing.inc"
};
const unsigned char kNotVideoBytes[] = {
#include "transcript_notvideo.inc"
};
const unsigned char kReadOnlyBytes[] = {
#include "transcript_readonly.inc"
};
const unsigned char kSoundOnlyBytes[] = {
#include "transcript_soundonly.inc"
};
const unsigned char kSpinBytes[] = {
#include "transcript_hang.inc"
};
const unsigned char kOpusBytes[] = {
#include "transcript_win32-opus.inc"
};
const unsigned char kCutEndBytes[] = {
#include "transcript_win32-cutend.inc"
};
const unsigned char kCutFrontBytes[] = {
#include "transcript_win32-cutfront.inc"
};
const unsigned char kChangeBytes[] = {
#include "transcript_win32-change.inc"
};

// How long the scenarios that hang stay, silent, before they exit.
const DWORD kHangMs = 60000;
const unsigned char kMp3RunBytes[] = {
#include "transcript_mp3.inc"
};
const unsigned char kRecordedMp3[] = {
#include "recorded_mp3.inc"
};

// What the file named after -o holds at the end of an ending.
enum class Leaves {
  Nothing,  // no file is made; one there before stays as it was
  Empty,    // a 0-byte file
  Summary,  // exactly the size the closing summary gives
  Fitted,   // fitted bytes, whatever the summary says
  Mp3,      // the recorded MP3
};

struct Ending {
  const char* scenario;
  const unsigned char* bytes;
  size_t size;
  int exitCode;
  Leaves leaves;
  size_t fitted;
  bool hangs = false;  // stays silent instead of exiting
};

#define VORELDA_BYTES(array) array, sizeof(array)
const Ending kEndings[] = {
    {"clip", VORELDA_BYTES(kClipBytes), 0, Leaves::Summary, 0},
    {"diskfull", VORELDA_BYTES(kDiskFullBytes), 0, Leaves::Fitted, 102400},
    {"nosound", VORELDA_BYTES(kNoSoundBytes), 0, Leaves::Empty, 0},
    {"missing", VORELDA_BYTES(kMissingBytes), 1, Leaves::Nothing, 0},
    {"notvideo", VORELDA_BYTES(kNotVideoBytes), 1, Leaves::Nothing, 0},
    {"readonly", VORELDA_BYTES(kReadOnlyBytes), 1, Leaves::Nothing, 0},
    {"soundonly", VORELDA_BYTES(kSoundOnlyBytes), 1, Leaves::Nothing, 0},
    {"spin", VORELDA_BYTES(kSpinBytes), 0, Leaves::Fitted, 93600, true},
    {"mp3", VORELDA_BYTES(kMp3RunBytes), 0, Leaves::Mp3, 0},
    {"opus", VORELDA_BYTES(kOpusBytes), 0, Leaves::Empty, 0},
    {"cutend", VORELDA_BYTES(kCutEndBytes), 1, Leaves::Nothing, 0},
    {"cutfront", VORELDA_BYTES(kCutFrontBytes), 0, Leaves::Summary, 0},
    {"change", VORELDA_BYTES(kChangeBytes), 0, Leaves::Summary, 0},
};
#undef VORELDA_BYTES

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n,
                        nullptr, nullptr);
  return out;
}

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0)
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
  return out;
}

// The arguments as the real encoder takes them: CommandLineToArgvW on the
// wide command line, each one turned into UTF-8.
std::vector<std::string> Arguments() {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> out;
  for (int i = 0; wide && i < count; ++i) out.push_back(Utf8(wide[i]));
  if (wide) LocalFree(wide);
  return out;
}

std::string Env(const wchar_t* name) {
  wchar_t buffer[4096];
  DWORD n = GetEnvironmentVariableW(name, buffer, 4096);
  if (n == 0 || n >= 4096) return {};
  return Utf8(std::wstring(buffer, n));
}

std::string ExePath() {
  wchar_t buffer[4096];
  DWORD n = GetModuleFileNameW(nullptr, buffer, 4096);
  if (n == 0 || n >= 4096) return {};
  return Utf8(std::wstring(buffer, n));
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  HANDLE f = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  if (!bytes.empty()) WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
}

std::string ReadFirstLine(const std::wstring& path) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return {};
  char buffer[256];
  DWORD got = 0;
  ReadFile(f, buffer, sizeof(buffer), &got, nullptr);
  CloseHandle(f);
  std::string line(buffer, got);
  size_t end = line.find_first_of("\r\n");
  return end == std::string::npos ? line : line.substr(0, end);
}

bool ReadWholeFile(const std::string& path, std::string* bytes) {
  HANDLE f = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  bytes->clear();
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(f, buffer, sizeof(buffer), &got, nullptr) && got > 0) bytes->append(buffer, got);
  CloseHandle(f);
  return true;
}

void Put(DWORD which, const std::string& bytes) {
  HANDLE h = GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    if (!WriteFile(h, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written,
                   nullptr)) {
      if (GetLastError() == ERROR_NO_DATA || GetLastError() == ERROR_BROKEN_PIPE) ExitProcess(2);
      return;
    }
    done += written;
  }
}

void Out(const std::string& bytes) { Put(STD_OUTPUT_HANDLE, bytes); }
void Err(const std::string& bytes) { Put(STD_ERROR_HANDLE, bytes); }

// What the command line asks of the encoder.
struct Request {
  std::string input;
  std::string output;  // empty: no -o
  double clipSeconds = 0;  // -endpos
};

Request ParseRequest(const std::vector<std::string>& args) {
  Request r;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o") {
      if (i + 1 < args.size()) r.output = args[++i];
    } else if (a == "-endpos") {
      if (i + 1 < args.size()) r.clipSeconds = std::atof(args[++i].c_str());
    } else if (a == "-oac" || a == "-ovc" || a == "-of" || a == "-ss" || a == "-demuxer") {
      ++i;
    } else if (r.input.empty() && (a.empty() || a[0] != '-')) {
      r.input = a;
    }
  }
  return r;
}

// The output file: opened at the start like the real encoder does.
class OutputFile {
 public:
  bool Open(const std::string& path) {
    if (path.empty()) return true;
    h_ = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
    return h_ != INVALID_HANDLE_VALUE;
  }
  void Write(size_t count) {
    if (count == 0) return;
    std::string frame(count, '\x55');
    if (count >= 2) {
      frame[0] = '\xff';
      frame[1] = '\xfb';
    }
    WriteBytes(frame);
  }
  void WriteBytes(const std::string& bytes) {
    if (h_ == INVALID_HANDLE_VALUE || bytes.empty()) return;
    DWORD written = 0;
    WriteFile(h_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    written_ += written;
  }
  // Writes what is missing for the file to hold total bytes.
  void FillTo(size_t total) {
    if (total > written_) Write(total - written_);
  }
  ~OutputFile() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
  size_t written_ = 0;
};

// The audio stream's size in the closing summary of an output, as the real
// encoder prints it: "Audio stream: ... size: N bytes ...". False when the
// output has no such line.
bool SummaryBytes(const std::string& output, size_t* bytes) {
  size_t line = output.rfind("Audio stream:");
  if (line == std::string::npos) return false;
  size_t size = output.find("size:", line);
  if (size == std::string::npos) return false;
  *bytes = std::strtoul(output.c_str() + size + 5, nullptr, 10);
  return true;
}

const Ending* FindEnding(const std::string& scenario) {
  for (const Ending& e : kEndings)
    if (scenario == e.scenario) return &e;
  return nullptr;
}

// Replays a recorded ending a line at a time, a little slower than the real
// encoder, so a window watching the progress sees it climb; the last
// progress line stays on screen for half a second. output is null when the
// ending leaves no file.
int ReplayEnding(const Ending& ending, OutputFile* output) {
  const std::string text(reinterpret_cast<const char*>(ending.bytes), ending.size);
  size_t target = 0;
  if (ending.leaves == Leaves::Fitted) target = ending.fitted;
  if (ending.leaves == Leaves::Summary && !SummaryBytes(text, &target)) return 3;
  const std::string mp3(reinterpret_cast<const char*>(kRecordedMp3), sizeof(kRecordedMp3));
  if (output && ending.leaves == Leaves::Mp3) output->WriteBytes(mp3);
  if (output && ending.leaves != Leaves::Mp3) output->FillTo(target < 417 ? target : 417);

  const size_t lastProgress = text.rfind("Pos:");
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    end = end == std::string::npos ? text.size() : end + 1;
    Out(text.substr(at, end - at));
    if (text.compare(at, 4, "Pos:") == 0) Sleep(at == lastProgress ? 500 : 20);
    at = end;
  }
  if (output && ending.leaves != Leaves::Mp3) output->FillTo(target);
  if (ending.hangs) Sleep(kHangMs);
  return ending.exitCode;
}

std::string StatusLine(int frame, int percent) {
  char line[128];
  std::snprintf(line, sizeof(line),
                "Pos:%6.1fs %6df (%2d%%)  0.00fps Trem:   0min   0mb  A-V:0.000 [0:0]\r",
                frame * 0.04, frame, percent);
  return line;
}

// The recorded output before the first progress line, and after the last.
std::string Header() { return kRecorded.substr(0, kRecorded.find("Pos:")); }
std::string Trailer() {
  size_t last = kRecorded.rfind('\r');
  return last == std::string::npos ? std::string() : kRecorded.substr(last + 1);
}

int Replay() {
  static const size_t kPieces[] = {53, 117, 200, 31, 256, 89};
  size_t at = 0;
  for (size_t n = 0; at < kRecorded.size(); ++n) {
    size_t piece = kPieces[n % (sizeof(kPieces) / sizeof(kPieces[0]))];
    Out(kRecorded.substr(at, piece));
    at += piece;
    Sleep(1);
  }
  return 0;
}

// A literal with the NUL bytes inside it.
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

int Nul() {
  Out(Bytes("\0\0MEncoder (fake)\n"));
  Out(Bytes("Pos:   0.0s      1f (\0 7%)  0.00fps\r"));
  Sleep(1);
  Out(Bytes("\0Pos:   0.1s  \0    2f ( 9%\0)  0.00fps\r\0"));
  Sleep(1);
  Out(Bytes("Exiting...\0\n"));
  return 0;
}

int Copy(const std::string& input, OutputFile& output) {
  Out(Header());
  for (int i = 1; i <= 4; ++i) {
    Out(StatusLine(i, i * 25));
    Sleep(20);
  }
  output.WriteBytes(input);
  Out("\nExiting... (End of file)\n");
  return 0;
}

int Silent(int seconds) {
  Out("MEncoder (fake): waiting\n");
  Sleep(static_cast<DWORD>(seconds) * 1000);
  Out("Exiting...\n");
  return 0;
}

int Fail(const Request& r) {
  Out(kRecorded.substr(0, kRecorded.find('\n') + 1));
  Err("File not found: '" + r.input + "'\n");
  Err("Failed to open " + r.input + ".\n");
  Err("Cannot open file/device.\n");
  Out("\nExiting...\n");
  return 1;
}

int Flood(double mebibytes) {
  size_t total = mebibytes > 0 ? static_cast<size_t>(mebibytes * 1048576.0) : 0;
  std::string block;
  int frame = 1;
  size_t sent = 0;
  while (sent < total) {
    block.clear();
    while (block.size() < 65536) block += StatusLine(frame++, 42);
    if (block.size() > total - sent) block.resize(total - sent);
    Out(block);
    sent += block.size();
  }
  return 0;
}

int Long(int seconds, OutputFile& output) {
  Out(Header());
  size_t total = 0;
  bool summarized = SummaryBytes(Trailer(), &total);
  int count = seconds > 0 ? seconds * 10 : 1;
  for (int i = 1; i <= count; ++i) {
    Sleep(100);
    Out(StatusLine(i, i * 100 / count));
    if (summarized) {
      output.FillTo(total / static_cast<size_t>(count) * static_cast<size_t>(i));
    } else {
      output.Write(64);
    }
  }
  Out(Trailer());
  return 0;
}

// Starts "exe" --vorelda-sleep seconds with this process's standard handles.
DWORD SpawnSleeper(const std::string& exe, int seconds) {
  STARTUPINFOW si;
  ZeroMemory(&si, sizeof(si));
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);

  PROCESS_INFORMATION pi;
  ZeroMemory(&pi, sizeof(pi));
  std::wstring line = Wide("\"" + exe + "\" --vorelda-sleep " + std::to_string(seconds));
  std::vector<wchar_t> buffer(line.begin(), line.end());
  buffer.push_back(L'\0');
  if (!CreateProcessW(Wide(exe).c_str(), buffer.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &si, &pi))
    return 0;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return pi.dwProcessId;
}

int Spawn(const std::string& exe, int seconds) {
  DWORD pid = SpawnSleeper(exe, seconds);
  if (pid == 0) return 3;
  std::string pidFile = Env(L"VORELDA_FAKE_PIDFILE");
  if (!pidFile.empty()) WriteWholeFile(pidFile, std::to_string(pid));
  Out("spawned pid " + std::to_string(pid) + "\n");
  return 0;
}

int Number(const std::string& scenario, int fallback) {
  size_t colon = scenario.find(':');
  if (colon == std::string::npos) return fallback;
  return std::atoi(scenario.c_str() + colon + 1);
}

std::string Scenario() {
  std::string s = Env(L"VORELDA_FAKE_SCENARIO");
  if (!s.empty()) return s;
  // Found through the wide calls: the exe's folder may have a name the
  // code page lacks.
  wchar_t exe[4096];
  DWORD n = GetModuleFileNameW(nullptr, exe, 4096);
  std::wstring path(exe, n < 4096 ? n : 0);
  size_t slash = path.find_last_of(L"\\/");
  if (slash != std::wstring::npos) s = ReadFirstLine(path.substr(0, slash + 1) + L"fake-scenario.txt");
  return s.empty() ? "replay" : s;
}

bool Is(const std::string& scenario, const char* name) {
  return scenario.compare(0, scenario.find(':'), name) == 0;
}

}  // namespace

int main() {
  const std::vector<std::string> args = Arguments();

  if (args.size() >= 3 && args[1] == "--vorelda-sleep") {
    Sleep(static_cast<DWORD>(std::atoi(args[2].c_str())) * 1000);
    return 0;
  }
  if (args.size() >= 4 && args[1] == "--vorelda-spawn") return Spawn(args[2], std::atoi(args[3].c_str()));

  std::string argsFile = Env(L"VORELDA_FAKE_ARGS");
  if (!argsFile.empty()) WriteWholeFile(argsFile, Utf8(GetCommandLineW()));

  std::string scenario = Scenario();
  const Request request = ParseRequest(args);
  if (scenario.compare(0, 6, "input:") == 0) {
    scenario.erase(0, 6);
    if (GetFileAttributesW(Wide(request.input).c_str()) == INVALID_FILE_ATTRIBUTES)
      return Fail(request);
  }
  if (Is(scenario, "fail")) return Fail(request);
  const Ending* ending = FindEnding(scenario);
  if (ending && ending->leaves == Leaves::Nothing) return ReplayEnding(*ending, nullptr);
  std::string copied;
  if (Is(scenario, "copy") && !ReadWholeFile(request.input, &copied))
    return ReplayEnding(*FindEnding("missing"), nullptr);

  OutputFile output;
  if (!output.Open(request.output)) {
    Out(kRecorded.substr(0, kRecorded.find('\n') + 1));
    Err("Cannot open output file '" + request.output + "'.\n");
    return 1;
  }
  if (ending) return ReplayEnding(*ending, &output);
  if (Is(scenario, "copy")) return Copy(copied, output);
  if (Is(scenario, "clipspin")) {
    Out(Header());
    for (int frame = 1; frame <= 20; ++frame) Out(StatusLine(frame, 40 + frame));
    // 128 kbit/s stereo frames of 1152 samples, 417 bytes each.
    std::string frame(417, '\x11');
    frame.replace(0, 4, "\xFF\xFB\x90\x64");
    std::string mp3;
    for (int made = 0; made * 1152.0 < request.clipSeconds * 44100; ++made) mp3 += frame;
    output.WriteBytes(mp3);
    Sleep(kHangMs);
    return 0;
  }

  // The scenarios that print the recorded summary leave a file of the size
  // it gives (short: that less N bytes); the others a few KiB.
  size_t summary = 0;
  SummaryBytes(kRecorded, &summary);
  size_t target = 417 + 4096;
  if (Is(scenario, "short")) {
    size_t less = static_cast<size_t>(Number(scenario, 1));
    target = less < summary ? summary - less : 0;
  }
  output.FillTo(target < 417 ? target : 417);

  int code = 0;
  if (Is(scenario, "short")) {
    code = Replay();
  } else if (Is(scenario, "nul")) {
    code = Nul();
  } else if (Is(scenario, "silent")) {
    code = Silent(Number(scenario, 5));
  } else if (Is(scenario, "flood")) {
    size_t colon = scenario.find(':');
    code = Flood(colon == std::string::npos ? 1.0 : std::atof(scenario.c_str() + colon + 1));
  } else if (Is(scenario, "long")) {
    code = Long(Number(scenario, 10), output);
    target = summary;
  } else if (Is(scenario, "hang")) {
    code = Replay();
    output.FillTo(summary);
    Sleep(kHangMs);
  } else if (Is(scenario, "grandchild")) {
    Out("MEncoder (fake): starting a helper\n");
    code = Spawn(ExePath(), Number(scenario, 60));
  } else {
    code = Replay();
    target = summary;
  }
  output.FillTo(target);
  return code;
}
