// Reliability of the Windows program: encoders that misbehave (ended from
// outside, silent, lingering, hanging, holding the pipe) and Abort at awkward
// moments.
#include "reliability_fixture.h"

namespace vorelda::reliability {
namespace {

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
// wrote its summary, the real encoder's spin at 99% of a transport-stream
// clip, and one that wrote a whole clip. Each is ended five seconds after
// its last output, the window answering all along, and judged by its file:
// whole (as the summary says, or the clip's length) is done; the spin's
// file, no summary and no clean MP3, is not.
TEST_F(Reliability, EncoderThatHangsAtItsEndIsEndedAfterFiveSeconds) {
  struct Case {
    const char* scenario;
    bool clip;
    const wchar_t* status;
    size_t bytes;  // the file afterwards: a clean clip gets its header
  } cases[] = {{"hang", false, L"转换完成!!!", 60140},
               {"spin", false, L"转换失败!!! mencoder完成后未退出", 93600},
               {"clipspin", true, L"转换完成!!!", 268 * 417 + 417}};
  ASSERT_TRUE(app_.Launch());
  std::wstring output = app_.File(L"in.flv.mp3");
  app_.SetPaths(app_.File(L"in.flv"), output);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    app_.Use(Encoder::Fake, c.scenario);
    app_.SetClip(c.clip, L"5", L"7");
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
    EXPECT_EQ(app_.Status(), c.status) << Utf8(app_.Status());
    EXPECT_GT(took, 5000u);
    EXPECT_LT(took, 9000u) << "five seconds after a replay of about a second";
    EXPECT_GT(answered, 30u);
    EXPECT_LT(slowest, 1000u) << "the window kept serving its messages";
    EXPECT_TRUE(WaitFor([&] { return app_.OwnEncoders().empty(); }, 2000)) << "the encoder is gone";
    std::string bytes;
    EXPECT_TRUE(ReadBytes(output, &bytes));
    EXPECT_EQ(bytes.size(), c.bytes) << "the file stays";
    TakeArgs();
  }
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
}  // namespace vorelda::reliability
