// Reliability of the Linux window: encoders that misbehave (killed, silent,
// lingering, hanging, holding the pipe) and Abort or closing at awkward moments.
#include "reliability_fixture.h"

namespace vorelda::reliability {
namespace {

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

// Encoders that come to their end and then neither write nor exit: the one
// that wrote its summary, and one that wrote a whole clip without one. Each
// is ended five seconds after its last output, the window answering all
// along, and the run is judged by the file it left: whole, so done.
TEST_F(Reliability, EncoderThatHangsAtItsEndIsEndedAndJudgedByItsFile) {
  const struct {
    const char* mode;
    bool clip;
    size_t bytes;  // of the file once done: the clip gets its header
  } cases[] = {{"hang", false, 18}, {"clipspin", true, 268 * 417 + 417}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    StandIn(c.mode);
    std::string output = dir / "in.flv.mp3";
    Fields(dir / "in.flv", output);
    Clip(c.clip, "5", "7");
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(100);
    auto began = Clock::now();
    EXPECT_EQ(Start(), "转换完成!!!");
    double took = Seconds(Clock::now() - began);
    RecordProperty(std::string(c.mode) + "_seconds", std::to_string(took));
    EXPECT_GT(took, 4.5);
    EXPECT_LT(took, 7.5);
    EXPECT_GT(ticks, 30) << "the window was served while it waited";
    EXPECT_TRUE(LiveChildren().empty()) << "the encoder is gone";
    EXPECT_EQ(ReadFile(output).size(), c.bytes) << "its file stays, a clip with its header";
  }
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
}  // namespace vorelda::reliability
