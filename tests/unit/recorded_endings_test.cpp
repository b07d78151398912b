// The endings recorded from the real encoders, Debian's and the Windows
// build the zip ships (tests/win32/fixtures), read as the program reads
// them: the same ending gives the same status on both, and the tooltip's
// last lines carry neither progress lines nor stray carriage returns (the
// Windows encoder ends its lines with CR LF, and a status line with CR CR LF).
// Inputs that trouble the encoders (a sound codec it lacks, a download cut
// short, a sound format change, a 96 kHz clip, an encoder spinning after its
// clip) end with the status and the words that tell the person why.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "encoder/lastwords.h"
#include "encoder/runlog.h"
#include "window/judge.h"
#include "window/controller.h"

namespace vorelda {
namespace {

std::string Recording(const std::string& name) {
  std::ifstream in(std::string(VORELDA_FIXTURES) + "/mencoder-" + name + ".txt", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(RecordedEndings, BothEncodersEndWithTheSameStatus) {
  const struct {
    const char* name;
    int exitCode;
    FileFacts linuxOutput;  // what each run left
    FileFacts windowsOutput;
    const char* status;
  } cases[] = {
      {"notvideo", 1, {}, {}, "转换失败!!! 无法识别的视频格式"},
      {"missing", 1, {}, {}, "转换失败!!! 无法打开输入视频"},
      {"readonly", 1, {}, {}, "转换失败!!! 无法写入输出文件"},
      {"nosound", 0, {FileState::Empty, 0}, {FileState::Empty, 0}, "转换失败!!! 视频没有音轨"},
      {"diskfull", 0, {FileState::HasData, 102400}, {FileState::HasData, 102400},
       "转换失败!!! 输出不完整, 磁盘可能已满"},
      // The Windows build decodes MP3 sound with FFmpeg, as mono: a smaller file.
      {"clip", 0, {FileState::HasData, 145876}, {FileState::HasData, 78681}, "转换完成!!!"},
  };
  for (const auto& c : cases) {
    for (const char* build : {"", "win32-"}) {
      SCOPED_TRACE(std::string(build) + c.name);
      RunOutcome run;
      run.end = RunEnd::OutputEnded;
      run.exit.kind = ChildExit::Exited;
      run.exit.code = c.exitCode;
      run.tail = Recording(build + std::string(c.name));
      ASSERT_FALSE(run.tail.empty()) << "no recording";
      const FileFacts& output = *build ? c.windowsOutput : c.linuxOutput;
      EXPECT_EQ(JudgeRun(false, run, RunOutput{output}).status, c.status);

      std::string tip = LastLines(run.tail, kTipLines);
      EXPECT_FALSE(tip.empty());
      EXPECT_EQ(tip.find('\r'), std::string::npos);
      EXPECT_EQ(tip.find("Pos:"), std::string::npos);
      EXPECT_EQ(tip.find("\n\n"), std::string::npos);
    }
  }
}

// A run of the recording as the program reads it: the lines worth reading
// kept from the whole output, fed in the run's chunks, and its newest part.
RunOutcome Replayed(const std::string& recording) {
  RunOutcome run;
  RunLog log;
  for (size_t at = 0; at < recording.size(); at += 256) log.Feed(recording.substr(at, 256));
  run.words = log.Text();
  run.tail = recording.size() > 4096 ? recording.substr(recording.size() - 4096) : recording;
  return run;
}

struct Ended {
  RunEnd end;
  ChildExit::Kind kind;
  int code;
  FileFacts file;
  uint64_t frames;  // whole MP3 frames in the file
  int rate;
};

TEST(RecordedEndings, TroubledInputsSayWhy) {
  const Ended exit0 = {RunEnd::OutputEnded, ChildExit::Exited, 0, {FileState::Empty, 0}, 0, 0};
  const Ended exit1 = {RunEnd::OutputEnded, ChildExit::Exited, 1, {}, 0, 0};
  auto made = [](uint64_t bytes, uint64_t frames, int rate) {
    return Ended{RunEnd::OutputEnded, ChildExit::Exited, 0, {FileState::HasData, bytes}, frames, rate};
  };
  auto spun = [](uint64_t bytes, uint64_t frames) {
    return Ended{RunEnd::Hung, ChildExit::Running, 0, {FileState::HasData, bytes}, frames, 44100};
  };
  const struct {
    const char* name;
    double clip;
    const char* extra;  // a line appended to both recordings
    Ended linuxRun, windowsRun;
    const char* status;
    const char* tip;         // what the tooltip shows, among other lines
    uint64_t keepFrames;
  } cases[] = {
      {"opus", 0, "", exit0, exit0, "转换失败!!! 不支持的音轨: Opus", "0x7375704F", 0},
      // Debian's encoder then takes the file for raw DV; the Windows one gives up.
      {"cutend", 0, "", exit0, exit1, "转换失败!!! 文件不完整, 缺少索引", "moov", 0},
      {"cutfront", 0, "", made(132933, 436, 44100), made(132829, 436, 44100),
       "转换完成!!! 视频不完整, 读出11.4秒", "partial file", 0},
      {"change", 0, "", made(418624, 800, 44100), made(460707, 1216, 44100),
       "转换失败!!! 音频格式中途改变, 后段有误", "Audio format change detected!", 0},
      // An encoder that resamples the change says so, and its file is right.
      {"change", 0, "Audio format change: 48000 Hz 2 ch -> 44100 Hz 1 ch, resampling\n",
       made(418624, 800, 44100), made(460707, 1216, 44100), "转换完成!!!", "resampling", 0},
      // 7 s asked, 14 s written: cut to the 292 frames of 7 s at 48 kHz.
      {"hi96", 7, "", made(151824, 584, 48000), made(151920, 584, 48000), "转换完成!!!",
       "已截到片段长度", 292},
      // The whole clip written, then no word and no exit: ended, judged by the file.
      {"spin", 7, "", spun(83834, 268), spun(83834, 268), "转换完成!!!", "没有退出", 0},
  };
  for (const auto& c : cases) {
    for (const char* build : {"", "win32-"}) {
      SCOPED_TRACE(std::string(build) + c.name + " " + c.extra);
      const std::string recording = Recording(build + std::string(c.name));
      ASSERT_FALSE(recording.empty()) << "no recording";
      const Ended& e = *build ? c.windowsRun : c.linuxRun;
      RunOutcome run = Replayed(recording + c.extra);
      run.end = e.end;
      run.exit.kind = e.kind;
      run.exit.code = e.code;
      RunOutput output;
      output.file = e.file;
      output.clipSeconds = c.clip;
      if (e.frames > 0) {
        output.mp3 = Mp3Length{};
        output.mp3->readable = true;
        output.mp3->frames = e.frames;
        output.mp3->onlyFrames = true;
        output.mp3->sampleRate = e.rate;
        output.mp3->samplesPerFrame = 1152;
      }
      const Judgement judged = JudgeRun(false, run, output);
      EXPECT_EQ(judged.status, c.status);
      EXPECT_EQ(judged.keepFrames, c.keepFrames);
      const std::string tip = RunTip(judged, run, kTipLines);
      EXPECT_NE(tip.find(c.tip), std::string::npos) << tip;
      EXPECT_EQ(tip.find('\r'), std::string::npos);
      EXPECT_EQ(tip.find("Pos:"), std::string::npos);
      EXPECT_EQ(tip.find("duplicate frame"), std::string::npos);
    }
  }
}

// Files of sound alone: the project's encoder converts them (mencoder-own-*,
// from a 5 s M4A), and the person reads of sound, not of a video; a stock
// encoder refuses them, and its reason does not blame the program.
TEST(RecordedEndings, SoundAloneIsCalledSound) {
  const Ended refused = {RunEnd::OutputEnded, ChildExit::Exited, 1, {}, 0, 0};
  auto made = [](uint64_t bytes, uint64_t frames) {
    return Ended{RunEnd::OutputEnded, ChildExit::Exited, 0, {FileState::HasData, bytes}, frames, 44100};
  };
  const struct {
    const char* name;
    double clip;
    Ended run;
    bool done;  // the MP3 is kept
    const char* status;
    const char* tip;  // what the tooltip shows, among other lines
  } cases[] = {
      {"own-soundalone", 0, made(59033, 193), true, "转换完成!!!", "Audio stream:"},
      {"own-soundshort", 5, made(35686, 116), true, "转换完成!!! 音频较短, 片段仅3.0秒",
       "音频到片段结束前就结束了"},
      {"own-soundpast", 5, made(104, 1), false, "转换失败!!! 开始时间超出音频长度",
       "音频在开始时间之前就结束了"},
      {"soundonly", 0, refused, false, "转换失败!!! 没有视频流, 此编码器不支持",
       "Vorelda自带的mencoder也能转换只有声音的文件"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string recording = Recording(c.name);
    ASSERT_FALSE(recording.empty()) << "no recording";
    RunOutcome run = Replayed(recording);
    run.end = c.run.end;
    run.exit.kind = c.run.kind;
    run.exit.code = c.run.code;
    RunOutput output;
    output.file = c.run.file;
    output.clipSeconds = c.clip;
    if (c.run.frames > 0) output.mp3 = Mp3Length{true, c.run.frames, true, c.run.rate, 1152};
    const Judgement judged = JudgeRun(false, run, output);
    EXPECT_EQ(judged.status, c.status);
    EXPECT_EQ(judged.done, c.done);
    const std::string tip = RunTip(judged, run, kTipLines);
    EXPECT_NE(tip.find(c.tip), std::string::npos) << tip;
    EXPECT_EQ(tip.find("Pos:"), std::string::npos) << tip;
    if (c.run.code == 0)
      EXPECT_EQ(tip.find("视频"), std::string::npos) << "a file of sound alone is no video: " << tip;
  }
}

}  // namespace
}  // namespace vorelda
