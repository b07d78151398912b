// reliability_encoder.exe: a second stand-in for the encoder, for the ways
// of misbehaving that fake_mencoder.exe does not cover. Copied beside the
// program as mencoder.exe. The way comes from the first line of
// reliability-mode.txt in the exe's folder:
//
//   garbage     progress lines holding bytes that are no text in code page
//               936 (a lone lead byte, a bad trail byte, 0xFF) and NULs,
//               then a pause of a second; exit 0.
//   closeout    one progress line, then closes its output and sleeps 60 s.
//   grandstay   starts a copy of itself that inherits the output and sleeps
//               60 s (its pid goes to grandchild.pid), then writes a
//               progress line every 100 ms for 60 s.
//   lastchunk   progress lines up to 100%, 100 ms apart, then 3 s of
//               silence before it exits 0.
//
// Every way but closeout writes "partial" to the -o file at the start and
// "ID3-stand-in-audio" at a normal end.
//   --sleep N   sleeps N seconds (the grandchild).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string Folder() {
  char buffer[4096];
  DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof(buffer));
  if (n == 0 || n >= sizeof(buffer)) return {};
  std::string path(buffer, n);
  return path.substr(0, path.find_last_of("\\/") + 1);
}

std::string ReadFirstLine(const std::string& path) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return {};
  char buffer[256];
  DWORD got = 0;
  ReadFile(f, buffer, sizeof(buffer), &got, nullptr);
  CloseHandle(f);
  std::string line(buffer, got);
  return line.substr(0, line.find_first_of("\r\n"));
}

void WriteFile(const std::string& path, const std::string& bytes) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
}

void Out(const std::string& bytes) {
  DWORD written = 0;
  if (!::WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
                   &written, nullptr))
    ExitProcess(2);
}

// A literal with the NUL bytes inside it.
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

std::string StatusLine(int frame, int percent) {
  char line[128];
  std::snprintf(line, sizeof(line), "Pos:%6.1fs %6df (%2d%%)  0.00fps Trem:   0min   0mb\r",
                frame * 0.04, frame, percent);
  return line;
}

// The path after -o, with the quotes the program puts around it dropped.
std::string OutputPath() {
  std::string line = GetCommandLineA();
  size_t o = line.rfind(" -o ");
  if (o == std::string::npos) return {};
  std::string path = line.substr(o + 4);
  std::string bare;
  for (char c : path)
    if (c != '"') bare.push_back(c);
  return bare;
}

DWORD SpawnSleeper(int seconds) {
  char exe[4096];
  DWORD n = GetModuleFileNameA(nullptr, exe, sizeof(exe));
  if (n == 0 || n >= sizeof(exe)) return 0;
  STARTUPINFOA si;
  ZeroMemory(&si, sizeof(si));
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi;
  ZeroMemory(&pi, sizeof(pi));
  std::string line = "\"" + std::string(exe) + "\" --sleep " + std::to_string(seconds);
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back('\0');
  if (!CreateProcessA(exe, buffer.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
    return 0;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return pi.dwProcessId;
}

}  // namespace

int main() {
  std::string line = GetCommandLineA();
  size_t sleepAt = line.find(" --sleep ");
  if (sleepAt != std::string::npos) {
    Sleep(static_cast<DWORD>(std::atoi(line.c_str() + sleepAt + 9)) * 1000);
    return 0;
  }

  const std::string mode = ReadFirstLine(Folder() + "reliability-mode.txt");
  const std::string output = OutputPath();

  if (mode == "closeout") {
    Out(StatusLine(1, 1));
    // The child's standard output and error are one inherited handle.
    CloseHandle(GetStdHandle(STD_OUTPUT_HANDLE));
    if (GetStdHandle(STD_ERROR_HANDLE) != GetStdHandle(STD_OUTPUT_HANDLE))
      CloseHandle(GetStdHandle(STD_ERROR_HANDLE));
    Sleep(60000);
    return 0;
  }

  if (!output.empty()) WriteFile(output, "partial");
  if (mode == "garbage") {
    Out(Bytes("MEncoder (stand-in)\n\xff\xfe\x81\n"));
    Out(Bytes("Pos:   0.0s      1f (\x81\x7f 1%)\0  \xff\r"));
    Sleep(1000);
    Out(Bytes("Pos:   0.1s      2f (\xff 2%\x81)\r\x81"));
    Sleep(1000);
  } else if (mode == "grandstay") {
    DWORD pid = SpawnSleeper(60);
    WriteFile(Folder() + "grandchild.pid", std::to_string(pid));
    for (int i = 1; i <= 600; ++i) {
      Out(StatusLine(i, i / 6));
      Sleep(100);
    }
  } else if (mode == "lastchunk") {
    for (int i = 1; i <= 10; ++i) {
      Out(StatusLine(i, i * 10));
      Sleep(100);  // a read each: the window shows every line
    }
    Sleep(3000);
  }
  if (!output.empty()) WriteFile(output, "ID3-stand-in-audio");
  return 0;
}
