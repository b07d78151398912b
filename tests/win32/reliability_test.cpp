// Reliability of the Windows program under Wine: awkward paths, clip fields,
// output files, misbehaving encoders, long use and Abort at awkward moments.
// Every case drives the real vorelda.exe window with a stand-in encoder and
// must end with a clear status text, start only what it should, end only
// what it started, damage no file and leave nothing behind.
//
// Arguments: vorelda.exe, fake_mencoder.exe, reliability_encoder.exe.
#include <windows.h>

#include <psapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "reliability_app.h"
#include "window/layout_win32.h"

namespace {

using namespace vorelda::reliability;

std::string Utf8(const std::wstring& text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n,
                        nullptr, nullptr);
  return out;
}

// The command line the program should hand to the encoder.
std::wstring Expected(const App& app, const std::wstring& clip, const std::wstring& input,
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

  // What the encoder last saw as its command line, in the ANSI code page;
  // empty when it did not run. Cleared for the next run.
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
// Input paths: the encoder gets exactly the expected program, input and -o
// file (by their short forms where the code page lacks a character), or the
// run is refused with a reason and nothing is started.

struct PathCase {
  const char* name;
  std::wstring fileName;  // in the scratch folder; empty: both fields empty
  const char* scenario;
  enum { Done, DoneByShortForms, Failed, DoneOrFailed } expect;
  std::wstring status;    // the exact status, when it matters
};

TEST_F(Reliability, InputPaths) {
  std::wstring deep = L"d" + std::wstring(100, L'p');  // folder part of the long paths
  const PathCase cases[] = {
      {"blanks", L"a  b c.flv", "nul", PathCase::Done, kDone},
      {"code page 936", L"视频 测试.flv", "nul", PathCase::Done, kDone},
      {"pinyin letter that 936 holds", L"café.flv", "nul", PathCase::Done, kDone},
      {"hangul, outside 936", L"한국 영상.flv", "nul", PathCase::DoneByShortForms, kDone},
      {"best fit would turn À into à", L"À.flv", "nul", PathCase::DoneByShortForms, kDone},
      {"long, under MAX_PATH", deep + L"\\" + std::wstring(100, L'v') + L".flv", "nul",
       PathCase::Done, kDone},
      {"beyond MAX_PATH", deep + L"\\" + std::wstring(240, L'w') + L".flv", "nul",
       PathCase::DoneOrFailed, L""},
      {"input vanished", L"gone.flv", "fail", PathCase::Failed, L"转换失败!!! 无法打开输入视频"},
      {"empty fields", L"", "nul", PathCase::Failed, L"转换失败!!! 没有生成输出文件"},
  };
  CreateDirectoryW(app_.File(deep).c_str(), nullptr);
  ASSERT_TRUE(app_.Launch());

  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    app_.Use(Encoder::Fake, c.scenario);
    std::wstring input = c.fileName.empty() ? L"" : app_.File(c.fileName);
    std::wstring output = c.fileName.empty() ? L"" : input + L".mp3";
    if (!input.empty() && c.scenario != std::string("fail")) WriteBytes(input, "FLV");
    std::vector<std::wstring> before = ListDir(app_.Dir());
    app_.SetPaths(input, output);

    std::wstring status = app_.RunToEnd();
    std::string args = TakeArgs();
    RecordProperty(c.name, Utf8(status));
    switch (c.expect) {
      case PathCase::Done:
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(args, ToAnsiBytes(Expected(app_, L"", input, output)));
        EXPECT_TRUE(Exists(output));
        break;
      case PathCase::DoneByShortForms:
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(args, ToAnsiBytes(Expected(app_, L"", ShortForm(input), ShortForm(output))));
        EXPECT_TRUE(Exists(output));
        break;
      case PathCase::Failed:
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(args, ToAnsiBytes(Expected(app_, L"", input, output)));
        EXPECT_FALSE(!output.empty() && Exists(output));
        break;
      case PathCase::DoneOrFailed:
        EXPECT_TRUE(status == kDone || (StartsWith(status, kFailed) &&
                                        status.size() > wcslen(kFailed)))
            << Utf8(status);
        EXPECT_EQ(args, ToAnsiBytes(Expected(app_, L"", input, output)));
        EXPECT_EQ(status == kDone, Exists(output));
        break;
    }
    std::vector<DWORD> own = app_.OwnEncoders();
    EXPECT_TRUE(own.empty());
    if (!input.empty()) {
      DeleteFileW(input.c_str());
      DeleteFileW(output.c_str());
    }
  }
}

// ---------------------------------------------------------------------------
// The output file: nothing but the encoder's own run replaces it, and nothing
// deletes it.

TEST_F(Reliability, OldOutputIsUntouchedWhenTheEncoderDoesNotRun) {
  const std::string old("old output \0\xff\xfe kept", 21);
  struct Case {
    const char* name;
    Encoder encoder;
    const char* scenario;
    std::wstring fileName;
    bool inputThere;
    std::wstring status;
  } cases[] = {
      {"no encoder", Encoder::None, "", L"in.flv", true, L"转换失败!!! 找不到mencoder"},
      {"encoder fails at once", Encoder::Fake, "fail", L"in.flv", true,
       L"转换失败!!! 无法打开输入视频"},
      // Passed by its short form, which the output has already.
      {"name outside the code page, no encoder", Encoder::None, "", L"한 🎵.flv", true,
       L"转换失败!!! 找不到mencoder"},
      {"name outside the code page, input missing", Encoder::Fake, "nul", L"한.flv", false,
       L"转换失败!!! 无法打开输入视频"},
  };
  ASSERT_TRUE(app_.Launch());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app_.Use(c.encoder, c.scenario);
    std::wstring input = app_.File(c.fileName);
    std::wstring output = input + L".mp3";
    if (c.inputThere) {
      ASSERT_TRUE(WriteBytes(input, "FLV"));
    }
    ASSERT_TRUE(WriteBytes(output, old));
    app_.SetPaths(input, output);
    EXPECT_EQ(app_.RunToEnd(), c.status);
    std::string now;
    EXPECT_TRUE(ReadBytes(output, &now));
    EXPECT_EQ(now, old);
    TakeArgs();
    DeleteFileW(input.c_str());
    DeleteFileW(output.c_str());
  }
}

// A name outside the code page needs its output made, empty, before the
// run, for its short form: a run that writes nothing there leaves nothing.
TEST_F(Reliability, EmptyOutputMadeForAShortFormGoesWhenNothingIsWritten) {
  const struct {
    const char* name;
    Encoder encoder;
    const char* scenario;
    bool outputStays;
  } cases[] = {
      {"no encoder", Encoder::None, "", false},
      {"encoder fails at once", Encoder::Fake, "fail", false},
      {"converted", Encoder::Fake, "nul", true},
  };
  ASSERT_TRUE(app_.Launch());
  std::wstring input = app_.File(L"歌曲 🎵 한국어.flv");
  std::wstring output = input + L".mp3";
  ASSERT_TRUE(WriteBytes(input, "FLV"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app_.Use(c.encoder, c.scenario);
    app_.SetPaths(input, output);
    std::vector<std::wstring> before = ListDir(app_.Dir());
    std::wstring status = app_.RunToEnd();
    TakeArgs();
    EXPECT_EQ(Exists(output), c.outputStays) << Utf8(status);
    if (!c.outputStays) {
      EXPECT_EQ(ListDir(app_.Dir()), before) << "a file appeared or went";
    }
    DeleteFileW(output.c_str());
  }
}

TEST_F(Reliability, AbortKeepsThePartialOutput) {
  app_.Use(Encoder::Fake, "long:120");
  ASSERT_TRUE(app_.Launch());
  std::wstring input = app_.File(L"in.flv");
  std::wstring output = input + L".mp3";
  app_.SetPaths(input, output);
  app_.PostStart();
  ASSERT_TRUE(app_.WatchUntil(kProgress, 60000));
  Sleep(500);
  app_.Abort();
  ASSERT_TRUE(app_.WatchUntilFinal(30000));
  EXPECT_EQ(app_.Status(), kAborted);
  std::string partial;
  EXPECT_TRUE(WaitFor([&] { return app_.OwnEncoders().empty(); }, 10000));
  EXPECT_TRUE(ReadBytes(output, &partial));
  EXPECT_GE(partial.size(), 417u) << "the bytes written before the abort stay";
}

// ---------------------------------------------------------------------------
// Clip fields: refused with a reason before anything starts, or passed on as
// exactly the numbers read from the fields.

TEST_F(Reliability, ClipFields) {
  const std::wstring k300 = L"1" + std::wstring(299, L'0');
  struct Case {
    const char* name;
    std::wstring start, length;
    std::wstring ss, endpos;  // empty: refused
  } cases[] = {
      {"start empty", L"", L"60", L"0", L"60"},
      {"start letters", L"abc", L"60", L"0", L"60"},
      {"start 1 0", L"1 0", L"60", L"10", L"60"},
      {"start negative", L"-5", L"60", L"", L""},
      {"start zero", L"0", L"60", L"0", L"60"},
      {"start overflow", L"1e400", L"60", L"", L""},
      {"start hex", L"&HFF", L"60", L"255", L"60"},
      {"start 300 digits", k300, L"60", k300, L"60"},
      {"start blanks", L"   ", L"60", L"0", L"60"},
      {"length empty", L"1", L"", L"", L""},
      {"length letters", L"1", L"abc", L"", L""},
      {"length 1 0", L"1", L"1 0", L"1", L"10"},
      {"length negative", L"1", L"-5", L"", L""},
      {"length zero", L"1", L"0", L"", L""},
      {"length overflow", L"1", L"1e400", L"", L""},
      {"length hex", L"1", L"&HFF", L"1", L"255"},
      {"length 300 digits", L"1", k300, L"1", k300},
      {"length blanks", L"1", L"   ", L"", L""},
  };
  ASSERT_TRUE(app_.Launch());
  std::wstring input = app_.File(L"in.flv");
  std::wstring output = input + L".mp3";
  app_.SetPaths(input, output);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileW(output.c_str());
    app_.SetClip(true, c.start, c.length);
    std::wstring status = app_.RunToEnd();
    std::string args = TakeArgs();
    if (c.ss.empty()) {
      EXPECT_TRUE(StartsWith(status, kFailed) && status.size() > wcslen(kFailed)) << Utf8(status);
      EXPECT_EQ(args, "") << "the encoder must not run";
      EXPECT_FALSE(Exists(output));
    } else {
      EXPECT_EQ(status, kDone);
      std::wstring clip = L" -ss " + c.ss + L" -endpos " + c.endpos + L" ";
      EXPECT_EQ(args, ToAnsiBytes(Expected(app_, clip, input, output)));
    }
  }
  // Without clip mode the fields are not read.
  app_.SetClip(false, L"-5", L"abc");
  EXPECT_EQ(app_.RunToEnd(), kDone);
  EXPECT_EQ(TakeArgs(), ToAnsiBytes(Expected(app_, L"", input, output)));
}

// ---------------------------------------------------------------------------
// Endings recorded from the real encoder: each run says what went wrong in
// words a person can act on, and leaves the file as the encoder left it.

TEST_F(Reliability, EndingsSayWhatWentWrong) {
  const wchar_t kCutShort[] = L"转换失败!!! 输出不完整, 磁盘可能已满";
  struct Case {
    const char* scenario;
    std::wstring status;
    long long bytes;  // the output's size afterwards; -1: no file
  } cases[] = {
      {"replay", kDone, 60140},
      {"diskfull", kCutShort, 102400},
      {"short:1", kCutShort, 60139},
      {"short:60000", kCutShort, 140},
      {"nosound", L"转换失败!!! 视频没有音轨", 0},
      {"missing", L"转换失败!!! 无法打开输入视频", -1},
      {"notvideo", L"转换失败!!! 无法识别的视频格式", -1},
      {"readonly", L"转换失败!!! 无法写入输出文件", -1},
      {"soundonly", L"转换失败!!! 文件没有视频流, 无法转换", -1},
      {"replay", kDone, 60140},  // a failure leaves nothing behind for the next run
  };
  ASSERT_TRUE(app_.Launch());
  std::wstring input = app_.File(L"in.flv");
  std::wstring output = input + L".mp3";
  app_.SetPaths(input, output);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    DeleteFileW(output.c_str());
    app_.Use(Encoder::Fake, c.scenario);
    EXPECT_EQ(app_.RunToEnd(), c.status) << Utf8(app_.Status());
    std::string bytes;
    if (c.bytes < 0) {
      EXPECT_FALSE(Exists(output));
    } else {
      EXPECT_TRUE(ReadBytes(output, &bytes));
      EXPECT_EQ(static_cast<long long>(bytes.size()), c.bytes) << "the file stays as it was written";
    }
    TakeArgs();
  }
}

// A clip of a transport stream, told by its content, is read with the
// encoder's libavformat demuxer; every other run keeps its command line.
TEST_F(Reliability, TransportStreamsAskForTheLavfDemuxer) {
  std::string packets, camcorder;
  for (int i = 0; i < 50; ++i) {
    packets += "\x47" + std::string(187, '\x10');
    camcorder += std::string(4, '\x01') + "\x47" + std::string(187, '\x10');
  }
  std::string flv = std::string("FLV\x01\x05\0\0\0\x09", 9) + std::string(9000, '\x10');
  struct Case {
    const wchar_t* name;
    std::string bytes;
    bool clip;
    std::wstring options;  // what stands between "rawaudio " and the input
  } cases[] = {
      {L"clip.ts", packets, true, L" -ss 5 -endpos 7 -demuxer lavf "},
      {L"clip.m2ts", camcorder, true, L" -ss 5 -endpos 7 -demuxer lavf "},
      {L"ts named.flv", packets, true, L" -ss 5 -endpos 7 -demuxer lavf "},
      {L"whole.m2ts", camcorder, false, L""},
      {L"in.flv", flv, true, L" -ss 5 -endpos 7 "},
      {L"in.flv", flv, false, L""},
  };
  ASSERT_TRUE(app_.Launch());
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.name));
    std::wstring input = app_.File(c.name);
    ASSERT_TRUE(WriteBytes(input, c.bytes));
    app_.SetPaths(input, input + L".mp3");
    app_.SetClip(c.clip, L"5", L"7");
    EXPECT_EQ(app_.RunToEnd(), kDone);
    EXPECT_EQ(TakeArgs(), ToAnsiBytes(Expected(app_, c.options, input, input + L".mp3")));
  }
}

// In clip mode the percentage is the clip's share done, read from the
// encoder's "Pos:" seconds; the encoder's own percentage is its place in the
// whole input (36% to 46% in this recording).
TEST_F(Reliability, ClipProgressCountsTheClip) {
  app_.Use(Encoder::Fake, "clip");
  ASSERT_TRUE(app_.Launch());
  std::wstring output = app_.File(L"in.flv.mp3");
  app_.SetPaths(app_.File(L"in.flv"), output);
  app_.SetClip(true, L"30", L"10");
  app_.PostStart();
  ASSERT_TRUE(app_.WatchUntilFinal(60000));
  EXPECT_EQ(app_.Status(), kDone);
  EXPECT_EQ(TakeArgs(), ToAnsiBytes(Expected(app_, L" -ss 30 -endpos 10 ", app_.File(L"in.flv"), output)));

  std::vector<int> percents;
  std::string seen;
  for (const std::wstring& s : app_.Seen()) {
    seen += Utf8(s) + " | ";
    int p = ProgressPercent(s);
    if (p < 0) continue;
    std::wstring number = std::to_wstring(p);
    EXPECT_EQ(s, kProgress + (p < 10 ? L" " + number : number) + L"%.");
    percents.push_back(p);
  }
  RecordProperty("statuses_seen", seen);
  ASSERT_GE(percents.size(), 3u) << seen;
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << seen;
  EXPECT_LT(percents.front(), 36) << seen;
  EXPECT_GE(percents.back(), 90) << seen;
  EXPECT_LE(percents.back(), 100) << seen;
  std::string bytes;
  EXPECT_TRUE(ReadBytes(output, &bytes));
  EXPECT_EQ(bytes.size(), 145876u);
}

// ---------------------------------------------------------------------------
// Misbehaving encoders.

TEST_F(Reliability, EncoderEndedFromOutsideIsAFailureWithItsCode) {
  app_.Use(Encoder::Fake, "long:120");
  ASSERT_TRUE(app_.Launch());
  app_.SetPaths(app_.File(L"in.flv"), app_.File(L"in.flv.mp3"));
  app_.PostStart();
  ASSERT_TRUE(app_.WatchUntil(kProgress, 60000));
  std::vector<DWORD> own = app_.OwnEncoders();
  ASSERT_EQ(own.size(), 1u);
  EndProcess(own[0], 3);
  ASSERT_TRUE(app_.WatchUntilFinal(30000));
  EXPECT_EQ(app_.Status(), L"转换失败!!! mencoder出错 (代码 3)");
}

TEST_F(Reliability, AbortDuringASilentPauseIsServedAtOnce) {
  app_.Use(Encoder::Fake, "silent:30");
  ASSERT_TRUE(app_.Launch());
  app_.SetPaths(app_.File(L"in.flv"), app_.File(L"in.flv.mp3"));
  DWORD began = GetTickCount();
  app_.PostStart();
  ASSERT_TRUE(WaitFor([&] { return !app_.OwnEncoders().empty(); }, 60000));
  Sleep(1000);  // well into the silence
  DWORD clicked = GetTickCount();
  app_.Abort();
  ASSERT_TRUE(app_.WatchUntilFinal(30000));
  DWORD served = GetTickCount() - clicked;
  EXPECT_EQ(app_.Status(), kAborted);
  RecordProperty("abort_ms", static_cast<int>(served));
  EXPECT_LT(served, 1500u) << "Abort waits for nothing";
  EXPECT_LT(GetTickCount() - began, 20000u) << "the silence was cut short";
}

TEST_F(Reliability, FloodOfOutputKeepsMemoryBounded) {
  // 40 MB: twice the bound, yet a run of under a minute under Wine, where
  // each 256-byte read costs a few system calls.
  app_.Use(Encoder::Fake, "flood:40");
  ASSERT_TRUE(app_.Launch());
  app_.SetPaths(app_.File(L"in.flv"), app_.File(L"in.flv.mp3"));
  HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, app_.Pid());
  ASSERT_NE(h, nullptr);
  PROCESS_MEMORY_COUNTERS m;
  ZeroMemory(&m, sizeof(m));
  ASSERT_TRUE(GetProcessMemoryInfo(h, &m, sizeof(m)));
  const SIZE_T workingBefore = m.WorkingSetSize;
  const SIZE_T pagefileBefore = m.PagefileUsage;
  SIZE_T workingMax = workingBefore;
  SIZE_T pagefileMax = pagefileBefore;

  DWORD began = GetTickCount();
  app_.PostStart();
  bool ended = WaitFor([&] {
    PROCESS_MEMORY_COUNTERS now;
    ZeroMemory(&now, sizeof(now));
    if (GetProcessMemoryInfo(h, &now, sizeof(now))) {
      workingMax = std::max({workingMax, now.WorkingSetSize, now.PeakWorkingSetSize});
      pagefileMax = std::max(pagefileMax, now.PagefileUsage);
    }
    return IsFinal(app_.Status());
  }, 170000);
  CloseHandle(h);
  ASSERT_TRUE(ended) << "the flood did not end";
  EXPECT_EQ(app_.Status(), kDone);
  RecordProperty("flood_ms", static_cast<int>(GetTickCount() - began));
  RecordProperty("working_set_growth_kb", static_cast<int>((workingMax - workingBefore) / 1024));
  RecordProperty("pagefile_growth_kb", static_cast<int>((pagefileMax - pagefileBefore) / 1024));
  EXPECT_LT(workingMax - workingBefore, 20u << 20);
  EXPECT_LT(pagefileMax - pagefileBefore, 20u << 20);
}

TEST_F(Reliability, NulAndInvalidBytesKeepTheWindowSane) {
  ASSERT_TRUE(app_.Launch());
  app_.SetPaths(app_.File(L"in.flv"), app_.File(L"in.flv.mp3"));
  // NULs inside the progress text.
  app_.Use(Encoder::Fake, "nul");
  EXPECT_EQ(app_.RunToEnd(), kDone);
  // Bytes that are no text in code page 936, inside and around progress.
  app_.Use(Encoder::Misbehaving, "garbage");
  app_.PostStart();
  ASSERT_TRUE(app_.WatchUntilFinal(60000));
  EXPECT_EQ(app_.Status(), kDone);
  // Each progress line stays on screen for a second: both are seen, with
  // the bad bytes shown as stand-in characters around the percentage.
  bool first = false;
  bool second = false;
  for (const std::wstring& s : app_.Seen()) {
    EXPECT_EQ(s.find(L'\0'), std::wstring::npos);
    if (StartsWith(s, kProgress)) {
      EXPECT_EQ(s.back(), L'.') << Utf8(s);
      first = first || s.find(L" 1%") != std::wstring::npos;
      second = second || s.find(L" 2%") != std::wstring::npos;
    }
  }
  bool progress = first && second;
  std::string seen;
  for (const std::wstring& s : app_.Seen()) seen += Utf8(s) + " | ";
  RecordProperty("statuses_seen", seen);
  EXPECT_TRUE(progress) << "the progress around the bad bytes was shown: " << seen;
  EXPECT_TRUE(IsWindowVisible(FindWindowW(nullptr, L"Vorelda")));
}

TEST_F(Reliability, GrandchildHoldingThePipeDoesNotHoldTheRun) {
  // The encoder exits while a process it started keeps the pipe open: the
  // run ends about half a second later, and that process is not ours to end.
  app_.Use(Encoder::Fake, "grandchild:60");
  ASSERT_TRUE(app_.Launch());
  app_.SetPaths(app_.File(L"in.flv"), app_.File(L"in.flv.mp3"));
  DWORD began = GetTickCount();
  EXPECT_EQ(app_.RunToEnd(), kDone);
  DWORD took = GetTickCount() - began;
  RecordProperty("run_ms", static_cast<int>(took));
  EXPECT_LT(took, 5000u);
  DWORD grandchild = PidFrom(app_.File(L"grandchild.pid"));
  EXPECT_TRUE(Alive(grandchild)) << "it was not the program's to end";
  EndProcess(grandchild, 1);  // it runs the image the next encoder replaces

  // With the encoder still running beside its grandchild, Abort is served
  // at once.
  app_.Use(Encoder::Misbehaving, "grandstay");
  app_.PostStart();
  ASSERT_TRUE(app_.WatchUntil(kProgress, 60000));
  strays_.push_back(PidFrom(app_.File(L"grandchild.pid")));
  DWORD clicked = GetTickCount();
  app_.Abort();
  ASSERT_TRUE(app_.WatchUntilFinal(30000));
  EXPECT_EQ(app_.Status(), kAborted);
  EXPECT_LT(GetTickCount() - clicked, 1500u);
  EXPECT_TRUE(WaitFor([&] { return app_.OwnEncoders().empty(); }, 10000));
}

TEST_F(Reliability, EncoderThatClosesItsOutputButLingersIsAFailure) {
  app_.Use(Encoder::Misbehaving, "closeout");
  ASSERT_TRUE(app_.Launch());
  app_.SetPaths(app_.File(L"in.flv"), app_.File(L"in.flv.mp3"));
  DWORD began = GetTickCount();
  EXPECT_EQ(app_.RunToEnd(), L"转换失败!!! mencoder未正常退出");
  EXPECT_LT(GetTickCount() - began, 10000u);
  EXPECT_TRUE(WaitFor([&] { return app_.OwnEncoders().empty(); }, 10000))
      << "the lingering encoder was ended";
}

// Encoders that come to their end and neither write nor exit: the one that
// wrote its summary, and the real encoder's spin at 99% of a transport-stream
// clip. Each is ended five seconds after its last output, the window
// answering all along, and its file stays.
TEST_F(Reliability, EncoderThatHangsAtItsEndIsEndedAfterFiveSeconds) {
  struct Case {
    const char* scenario;
    size_t bytes;
  } cases[] = {{"hang", 60140}, {"spin", 93600}};
  ASSERT_TRUE(app_.Launch());
  std::wstring output = app_.File(L"in.flv.mp3");
  app_.SetPaths(app_.File(L"in.flv"), output);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    app_.Use(Encoder::Fake, c.scenario);
    DWORD began = GetTickCount();
    app_.PostStart();
    ASSERT_TRUE(WaitFor([&] { return !app_.OwnEncoders().empty(); }, 60000));
    // Through the silence the window answers at once.
    DWORD answered = 0, slowest = 0;
    while (!IsFinal(app_.Status()) && GetTickCount() - began < 30000) {
      DWORD asked = GetTickCount();
      DWORD_PTR result = 0;
      if (SendMessageTimeoutW(app_.Window(), WM_NULL, 0, 0, SMTO_NORMAL, 2000,
                              &result))
        ++answered;
      slowest = std::max(slowest, GetTickCount() - asked);
      Sleep(100);
    }
    DWORD took = GetTickCount() - began;
    RecordProperty(std::string(c.scenario) + "_ms", static_cast<int>(took));
    EXPECT_EQ(app_.Status(), L"转换失败!!! mencoder完成后未退出") << Utf8(app_.Status());
    EXPECT_GT(took, 5000u);
    EXPECT_LT(took, 9000u) << "five seconds after a replay of about a second";
    EXPECT_GT(answered, 30u);
    EXPECT_LT(slowest, 1000u) << "the window kept serving its messages";
    EXPECT_TRUE(WaitFor([&] { return app_.OwnEncoders().empty(); }, 2000)) << "the encoder is gone";
    std::string bytes;
    EXPECT_TRUE(ReadBytes(output, &bytes));
    EXPECT_EQ(bytes.size(), c.bytes) << "the file stays as the encoder left it";
    TakeArgs();
  }
}

// ---------------------------------------------------------------------------
// Long use.

// The lowest free slot of the program's handle table: a handle put there
// and taken back at once. Handles that leak fill the low slots, so it climbs.
// (Wine reports no handle count for a process.)
uintptr_t LowestFreeHandle(HANDLE target) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE there = nullptr;
  DuplicateHandle(GetCurrentProcess(), event, target, &there, 0, FALSE, DUPLICATE_SAME_ACCESS);
  CloseHandle(event);
  if (there) DuplicateHandle(target, there, nullptr, nullptr, 0, FALSE, DUPLICATE_CLOSE_SOURCE);
  return reinterpret_cast<uintptr_t>(there);
}

TEST_F(Reliability, TwoHundredRunsLeakNothing) {
  SetEnvironmentVariableW(L"VORELDA_FAKE_ARGS", nullptr);
  ASSERT_TRUE(app_.Launch());
  std::wstring output = app_.File(L"in.flv.mp3");
  app_.SetPaths(app_.File(L"in.flv"), output);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(app_.RunToEnd(), kDone);  // the first runs load DLLs
  HANDLE h = OpenProcess(PROCESS_DUP_HANDLE | SYNCHRONIZE, FALSE, app_.Pid());
  ASSERT_NE(h, nullptr);
  const uintptr_t before = LowestFreeHandle(h);
  ASSERT_NE(before, 0u);

  DWORD began = GetTickCount();
  int failed = 0;
  for (int i = 0; i < 200; ++i) failed += app_.RunToEnd() != kDone;
  EXPECT_EQ(failed, 0);
  RecordProperty("ms_per_run", static_cast<int>((GetTickCount() - began) / 200));

  const uintptr_t after = LowestFreeHandle(h);
  RecordProperty("lowest_free_handle_before", static_cast<int>(before));
  RecordProperty("lowest_free_handle_after", static_cast<int>(after));
  EXPECT_LE(after, before + 8 * sizeof(HANDLE)) << "handles leak";

  // The measure sees a leak: 32 handles left in the program move it.
  std::vector<HANDLE> planted;
  for (int i = 0; i < 32; ++i) {
    HANDLE there = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), h, &there, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    planted.push_back(there);
  }
  EXPECT_GE(LowestFreeHandle(h), after + 16 * sizeof(HANDLE));
  for (HANDLE there : planted)
    DuplicateHandle(h, there, nullptr, nullptr, 0, FALSE, DUPLICATE_CLOSE_SOURCE);
  CloseHandle(h);

  EXPECT_TRUE(app_.OwnEncoders().empty());
  EXPECT_TRUE(Exists(output));
}

// ---------------------------------------------------------------------------
// Abort at awkward moments; none ends a process the program did not start.

TEST_F(Reliability, AbortWhileIdleTwiceAndDuringTheLastChunk) {
  DWORD stranger = Stranger();
  ASSERT_TRUE(Alive(stranger));
  ASSERT_TRUE(app_.Launch());
  std::wstring output = app_.File(L"in.flv.mp3");
  app_.SetPaths(app_.File(L"in.flv"), output);

  // Idle: nothing to end, nothing shown; the next Start is not cut short.
  app_.Abort();
  app_.Abort();
  EXPECT_EQ(app_.Status(), kReady);
  EXPECT_EQ(app_.RunToEnd(), kDone);

  // Start, then Abort twice during a run: one encoder, ended, no nested run.
  // The second Start is posted before the Abort is sent, so it reaches the
  // window while the run is surely still going (a sent Abort would otherwise
  // be served first, and the Start could come after the run).
  app_.Use(Encoder::Fake, "long:120");
  app_.PostStart();
  ASSERT_TRUE(app_.WatchUntil(kProgress, 60000));
  EXPECT_EQ(app_.OwnEncoders().size(), 1u);
  app_.PostStart();
  app_.Abort();
  app_.Abort();
  ASSERT_TRUE(app_.WatchUntilFinal(30000));
  EXPECT_EQ(app_.Status(), kAborted);
  Sleep(500);
  EXPECT_TRUE(app_.OwnEncoders().empty()) << "the posted Start began no second run";
  EXPECT_EQ(app_.Status(), kAborted);

  // During the last chunk: the encoder has written 100% and not yet exited.
  app_.Use(Encoder::Misbehaving, "lastchunk");
  app_.PostStart();
  ASSERT_TRUE(WaitFor([&] {
    std::wstring s = app_.Status();
    return s.find(L"100%") != std::wstring::npos || IsFinal(s);
  }, 60000));
  app_.Abort();
  ASSERT_TRUE(app_.WatchUntilFinal(30000));
  EXPECT_EQ(app_.Status(), kAborted);
  std::string bytes;
  EXPECT_TRUE(ReadBytes(output, &bytes));
  EXPECT_EQ(bytes, "partial") << "the file stays as the encoder left it";

  EXPECT_TRUE(Alive(stranger)) << "a process the program did not start was ended";
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc > 1) g_programs.vorelda = WindowsPath(argv[1]);
  if (argc > 2) g_programs.fake = WindowsPath(argv[2]);
  if (argc > 3) g_programs.misbehaving = WindowsPath(argv[3]);
  return RUN_ALL_TESTS();
}
