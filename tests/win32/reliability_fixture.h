// Shared set-up of the Windows reliability tests: one vorelda.exe in a scratch
// folder with a stand-in encoder. Every case must end with a clear status
// text, start only what it should, end only what it started, damage no file
// and leave nothing behind.
#pragma once

#include <windows.h>

#include <psapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "reliability_app.h"
#include "window/layout_win32.h"

namespace vorelda::reliability {

using namespace vorelda::reliability;

// The command line the program should hand to the encoder.
inline std::wstring Expected(const App& app, const std::wstring& clip, const std::wstring& input,
                      const std::wstring& output) {
  return L"\"" + app.File(L"mencoder.exe") + L"\" -oac mp3lame -ovc copy -of rawaudio " + clip +
         L"\"" + input + L"\"  -o \"" + output + L"\"";
}

class Reliability : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::wstring* p : {&g_programs.vorelda, &g_programs.fake, &g_programs.misbehaving})
      ASSERT_FALSE(p->empty()) << "usage: reliability_win32_test vorelda.exe fake.exe other.exe";
    args_ = app_.File(L"args.txt");
    SetEnvironmentVariableW(L"VORELDA_FAKE_ARGS", args_.c_str());
    SetEnvironmentVariableW(L"VORELDA_FAKE_PIDFILE", app_.File(L"grandchild.pid").c_str());
  }

  void TearDown() override {
    app_.Close();
    for (DWORD pid : strays_) EndProcess(pid, 1);
    // Nothing named mencoder.exe is left but what the test started itself.
    std::vector<DWORD> left;
    for (const ProcessInfo& p : Encoders())
      if (p.parent != GetCurrentProcessId() && Alive(p.pid)) left.push_back(p.pid);
    for (DWORD pid : left) EndProcess(pid, 1);
    EXPECT_TRUE(left.empty()) << left.size() << " encoder processes left behind";
    for (DWORD pid : strangers_) EndProcess(pid, 1);
    SetEnvironmentVariableW(L"VORELDA_FAKE_ARGS", nullptr);
    SetEnvironmentVariableW(L"VORELDA_FAKE_PIDFILE", nullptr);
  }

  // What the encoder last saw as its command line (GetCommandLineW), in
  // UTF-8; empty when it did not run. Cleared for the next run.
  std::string TakeArgs() {
    std::string bytes;
    ReadBytes(args_, &bytes);
    DeleteFileW(args_.c_str());
    return bytes;
  }

  DWORD PidFrom(const std::wstring& file) {
    std::string text;
    ReadBytes(file, &text);
    return static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 10));
  }

  // A process named mencoder.exe that the program did not start.
  DWORD Stranger() {
    std::wstring bin = app_.File(L"stranger");
    CreateDirectoryW(bin.c_str(), nullptr);
    std::wstring exe = bin + L"\\mencoder.exe";
    EXPECT_TRUE(CopyFileW(g_programs.fake.c_str(), exe.c_str(), FALSE));
    std::wstring cmd = L"\"" + exe + L"\" --vorelda-sleep 120";
    STARTUPINFOW si;
    ZeroMemory(&si, sizeof(si));
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi;
    ZeroMemory(&pi, sizeof(pi));
    EXPECT_TRUE(CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                               nullptr, nullptr, &si, &pi));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    strangers_.push_back(pi.dwProcessId);
    return pi.dwProcessId;
  }

  App app_;
  std::wstring args_;
  std::vector<DWORD> strays_;     // grandchildren to end at the end
  std::vector<DWORD> strangers_;  // started by the test itself
};

// ---------------------------------------------------------------------------

}  // namespace vorelda::reliability
