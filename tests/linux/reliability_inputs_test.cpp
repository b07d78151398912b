// Reliability of the Linux window: bad inputs and bad disks, and clips of
// odd inputs, each ending with a status that says what went wrong.
#include "reliability_fixture.h"

namespace vorelda::reliability {
namespace {

// The damaged video the window runs (tests/media/damaged).
const char kDamagedForTheWindow[] = "mkv-hang-read_trackentry.mkv";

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

TEST_F(Reliability, SoundWithoutVideoConverts) {
  // The project's encoder takes a file of sound alone, whole and as a clip.
  std::string input = dir / "tone.m4a";
  std::string output = input + ".mp3";
  ASSERT_TRUE(MakeWithFfmpeg(input, TimedTone() + " -t 8 -c:a aac -f ipod"));
  Fields(input, output);
  EXPECT_EQ(Start(), kDone);
  EXPECT_TRUE(BeginsAt(output, 0.0, 8.0));
  EXPECT_TRUE(form->SawProgress());
  Clip(true, "2", "3");
  EXPECT_EQ(Start(), kDone);
  EXPECT_TRUE(BeginsAt(output, 2.0, 3.0));

  // Debian's needs a video stream to copy and stops; the reason says it is
  // that encoder, and the tooltip that the project's own takes such files.
  const std::string stock = "/usr/bin/mencoder";
  if (access(stock.c_str(), X_OK) != 0) GTEST_SKIP() << "no " << stock;
  form->standIn = stock;
  Clip(false);
  EXPECT_EQ(Start(), kFailed + "没有视频流, 此编码器不支持");
  EXPECT_NE(Tip(*form).find("Video stream is mandatory!"), std::string::npos) << Tip(*form);
  EXPECT_NE(Tip(*form).find("Vorelda自带的mencoder"), std::string::npos) << Tip(*form);
}

std::string TransportStream(bool camcorder) {
  std::string path = std::string(RELIABILITY_VIDEO_DIR) + (camcorder ? "/timed.m2ts" : "/timed.ts");
  fs::create_directories(RELIABILITY_VIDEO_DIR);
  EXPECT_TRUE(MakeTransportStream(path, camcorder));
  return path;
}

TEST_F(Reliability, TransportStreamClipsStartWhereAsked) {
  // Debian's encoder never ends such a clip with its own demuxer and starts
  // it at 0 s; the project's ends it and begins it on the asked second.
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
    EXPECT_TRUE(BeginsAt(input + ".mp3", 5.0));
  }
}

TEST_F(Reliability, ClipOfAnMp4WithSparseKeyframesBeginsOnTheAskedSecond) {
  // x264's default: a keyframe every 250 frames, 10 s at 25 fps; the clip
  // asked from second 5 used to begin at the keyframe of second 10.
  std::string input = dir / "keyframes.mp4";
  ASSERT_TRUE(MakeWithFfmpeg(input, "-f lavfi -i testsrc=size=160x120:rate=25 " + TimedTone() +
                                        " -t 20 -c:v libx264 -preset veryfast -pix_fmt yuv420p"
                                        " -c:a aac"));
  Fields(input, input + ".mp3");
  Clip(true, "5", "7");
  EXPECT_EQ(Start(), kDone);
  EXPECT_TRUE(BeginsAt(input + ".mp3", 5.0, 7.0));
}

TEST_F(Reliability, EveryInputGetsTheSameCommandLine) {
  // What the encoder is given: the project's encoder clips every kind of
  // input right, transport streams too, so the line never depends on it.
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
  } cases[] = {{Video()}, {mpegPs}, {TransportStream(true)}, {disguised}};
  for (const auto& c : cases) {
    for (bool clip : {false, true}) {
      Fields(c.input, dir / "out.mp3");
      Clip(clip, "5", "7");
      EXPECT_EQ(Start(), kDone) << c.input;
      std::vector<std::string> expected = {"-oac", "mp3lame", "-ovc", "copy", "-of", "rawaudio"};
      if (clip) expected.insert(expected.end(), {"-ss", "5", "-endpos", "7"});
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

// A video whose header is damaged where the encoder once spun at full CPU
// for ever: the run ends by itself, the status line says it failed, and no
// encoder is left. Should it still be running after 30 s the test aborts it.
TEST_F(Reliability, DamagedVideoFailsByItselfAndLeavesNoEncoder) {
  const std::string video = std::string(RELIABILITY_DAMAGED_DIR) + "/" + kDamagedForTheWindow;
  ASSERT_TRUE(fs::exists(video)) << video;
  Fields(video, dir / "damaged.mp3");
  bool stillRunning = false;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    stillRunning = true;
    ClickAbort();
  });
  guard.start(30000);
  const std::string status = Start();
  guard.stop();
  EXPECT_FALSE(stillRunning) << "the encoder was still running after 30 s";
  EXPECT_EQ(status.substr(0, kFailed.size()), kFailed) << status;
  EXPECT_TRUE(NoChildrenWithin(5)) << "an encoder is left";
}

}  // namespace
}  // namespace vorelda::reliability
