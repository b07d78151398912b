#include "encoder_test_procs.h"

#include <tlhelp32.h>

#include <set>
#include <vector>

#include "system/text_win32.h"

namespace vorelda::testing {
namespace {

std::wstring W(const std::string& s) { return Widen(s); }

}  // namespace

// Polls in 50 ms waits. It returns true when the child reports Ended, and false when a read gives
// nothing or fails or the time runs out; for example, seconds = 60 gives up after 60000 ticks. The
// unsigned tick difference stays right even if GetTickCount wraps during the wait.
bool ReadUntilEnded(Child& child, long readSize, int seconds, std::string* got) {
  std::vector<char> buffer(static_cast<size_t>(readSize));
  DWORD start = GetTickCount();
  while (GetTickCount() - start < static_cast<DWORD>(seconds) * 1000) {
    switch (child.Wait(50)) {
      case WaitStatus::Ended:
        return true;
      case WaitStatus::Readable: {
        long n = child.Read(buffer.data(), readSize);
        if (n <= 0) return false;
        got->append(buffer.data(), static_cast<size_t>(n));
        break;
      }
      case WaitStatus::Idle:
        break;
    }
  }
  return false;
}

std::string TestBinFolder() {
  wchar_t buffer[MAX_PATH * 4];
  DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH * 4);
  std::string path = Narrow(std::wstring(buffer, n));
  // Cuts at the last slash or backslash, so the folder comes back without a trailing separator.
  return path.substr(0, path.find_last_of("\\/"));
}

std::string FakeEncoderPath() { return TestBinFolder() + "\\fake_mencoder.exe"; }

ScratchDir::ScratchDir() {
  // Shared by every ScratchDir in the process, so each one asks for a fresh name.
  static int serial = 0;
  wchar_t temp[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  std::string base = Narrow(std::wstring(temp, n));
  if (!base.empty() && base.back() == '\\') base.pop_back();
  for (;;) {
    path_ = base + "\\vorelda-enc-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++serial);
    if (CreateDirectoryW(W(path_).c_str(), nullptr)) break;
    // A name already taken moves on to the next serial; any other error leaves the loop.
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
}

ScratchDir::~ScratchDir() {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(W(path_ + "\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    // Deletes only the files directly inside, so RemoveDirectoryW succeeds only when the folder
    // held no subfolders.
    do {
      std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      DeleteFileW((W(path_) + L"\\" + name).c_str());
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  RemoveDirectoryW(W(path_).c_str());
}

std::string ScratchDir::CopyFake(const std::string& name) const {
  std::string to = File(name);
  // FALSE lets the copy replace a file of the same name.
  CopyFileW(W(FakeEncoderPath()).c_str(), W(to).c_str(), FALSE);
  return to;
}

Started StartProcess(const std::string& exe, const std::string& args) {
  STARTUPINFOW si;
  ZeroMemory(&si, sizeof(si));
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION pi;
  ZeroMemory(&pi, sizeof(pi));
  std::wstring line = W("\"" + exe + "\" " + args);
  // CreateProcessW may write into its command line, so the quoted line is copied into a writable,
  // NUL-terminated buffer; the quotes keep an exe path with blanks as one argument.
  std::vector<wchar_t> buffer(line.begin(), line.end());
  buffer.push_back(L'\0');
  Started started;
  if (!CreateProcessW(W(exe).c_str(), buffer.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &si, &pi))
    return started;
  // Only the process handle is kept, in a ScopedHandle, so the caller can wait on it or end it.
  CloseHandle(pi.hThread);
  started.pid = pi.dwProcessId;
  started.process = ScopedHandle(pi.hProcess);
  return started;
}

bool StillRunning(HANDLE process, DWORD ms) {
  return WaitForSingleObject(process, ms) == WAIT_TIMEOUT;
}

void EndProcessId(DWORD pid) {
  if (pid == 0) return;
  // SYNCHRONIZE is what allows the wait below, which lets the process be gone before this returns.
  ScopedHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
  if (!process.Valid()) return;
  TerminateProcess(process.Get(), 1);
  WaitForSingleObject(process.Get(), 10000);
}

void EndDescendants() {
  std::set<DWORD> family{GetCurrentProcessId()};
  std::vector<DWORD> victims;
  ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.Valid()) return;
  // Parents may come after their children in the list: repeat until no new
  // member is found.
  std::vector<PROCESSENTRY32W> all;
  PROCESSENTRY32W entry;
  ZeroMemory(&entry, sizeof(entry));
  entry.dwSize = sizeof(entry);
  if (Process32FirstW(snapshot.Get(), &entry)) {
    do all.push_back(entry);
    while (Process32NextW(snapshot.Get(), &entry));
  }
  // Say child C is listed before its parent P, a child of this process: the first pass adds P
  // only, and the second pass adds C.
  for (bool grew = true; grew;) {
    grew = false;
    for (const PROCESSENTRY32W& e : all) {
      if (family.count(e.th32ParentProcessID) && !family.count(e.th32ProcessID)) {
        family.insert(e.th32ProcessID);
        victims.push_back(e.th32ProcessID);
        grew = true;
      }
    }
  }
  for (DWORD pid : victims) EndProcessId(pid);
}

std::string ReadWholeFile(const std::string& path) {
  // FILE_SHARE_WRITE lets the file be read while another process still has it open for writing.
  ScopedHandle f(CreateFileW(W(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.Valid()) return {};
  std::string out;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(f.Get(), buffer, sizeof(buffer), &got, nullptr) && got > 0) out.append(buffer, got);
  return out;
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  ScopedHandle f(CreateFileW(W(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.Valid()) return;
  DWORD written = 0;
  WriteFile(f.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void SetEnv(const char* name, const std::string& value) {
  // An empty value removes the variable instead of setting it to an empty string.
  SetEnvironmentVariableW(W(name).c_str(), value.empty() ? nullptr : W(value).c_str());
}

}  // namespace vorelda::testing
