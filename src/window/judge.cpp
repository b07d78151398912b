#include "window/judge.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "encoder/lastwords.h"

namespace vorelda {
namespace {

std::string Done(const std::string& remark) { return std::string(kStatusDone) + " " + remark; }

// Seconds to a tenth: "7.0".
std::string Tenths(double seconds) {
  const long long t = std::llround(std::max(0.0, seconds) * 10);
  return std::to_string(t / 10) + "." + std::to_string(t % 10);
}

// The lines of a text joined by line feeds; none for an empty text.
std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// A clip's MP3 that plays this much less than asked, and under half of it,
// holds nothing of the video: the start lies past its end (the encoder
// still writes a frame or a few of what it last decoded).
constexpr double kNothingSeconds = 0.5;

Judgement Fail(const std::string& reason, const EncoderWords& words = {}) {
  Judgement j;
  j.status = FailedStatus(reason);
  j.evidence = words.evidence;
  return j;
}

// Whether the file holds what the run was to write, for an encoder that
// was ended because it stayed silent at its end.
bool Complete(const RunOutput& output, const EncoderWords& words) {
  if (output.file.state != FileState::HasData) return false;
  if (words.audioBytes) return output.file.bytes >= *words.audioBytes;
  if (!output.mp3 || output.mp3->frames == 0) return false;
  if (output.clipSeconds > 0) return output.mp3->frames >= output.mp3->FramesFor(output.clipSeconds);
  return output.mp3->onlyFrames;
}

// A run whose file is kept: what the MP3 says about it.
Judgement Finished(const RunOutput& output, const EncoderWords& words, const std::string& note) {
  // What the input is called: a file of sound alone is no video.
  const std::string input = words.soundAlone ? "音频" : "视频";
  Judgement j;
  j.done = true;
  j.status = kStatusDone;
  j.note = note;
  j.evidence = words.evidence;
  // Only a file of clean frames tells its length; else the summary does.
  const Mp3Length* mp3 =
      output.mp3 && output.mp3->frames > 0 && output.mp3->onlyFrames ? &*output.mp3 : nullptr;
  const double got = mp3 ? mp3->Seconds() : words.audioSeconds.value_or(0);

  if (output.clipSeconds > 0 && mp3) {
    const uint64_t want = mp3->FramesFor(output.clipSeconds);
    if (mp3->frames > want) {
      j.keepFrames = want;
      j.note += "mp3长" + Tenths(got) + "秒, 超过片段的" + Tenths(output.clipSeconds) +
                "秒, 已截到片段长度。";
      return j;
    }
    // A frame short is the encoder's rounding, not a lack.
    if (mp3->frames + 1 < want) {
      if (got < kNothingSeconds && got < output.clipSeconds / 2) {
        Judgement past = Fail("开始时间超出" + input + "长度", words);
        past.note = "mp3只有" + Tenths(got) + "秒: " + input + "在开始时间之前就结束了。";
        return past;
      }
      if (!words.partial) {
        j.status = Done(input + "较短, 片段仅" + Tenths(got) + "秒");
        j.note += "片段要" + Tenths(output.clipSeconds) + "秒, " + input +
                  "到片段结束前就结束了, mp3有" + Tenths(got) + "秒。";
        return j;
      }
    }
  }
  if (words.partial) {
    j.status = Done(input + "不完整, 读出" + Tenths(got) + "秒");
    j.note += "输入文件不完整 (可能没有下载完): 只能读出" + Tenths(got) + "秒。";
  }
  return j;
}

}  // namespace

std::string FailedStatus(const std::string& reason) {
  return std::string(kStatusFailed) + " " + reason;
}

Judgement JudgeRun(bool aborted, const RunOutcome& run, const RunOutput& output) {
  if (aborted) {
    Judgement j;
    j.status = kStatusAborted;
    return j;
  }
  const EncoderWords words = ReadEncoderWords(run.words + "\n" + run.tail);
  switch (run.end) {
    case RunEnd::EmptyCommand:
      return Fail("没有可运行的命令");
    case RunEnd::PipeFailed:
      return Fail("无法创建管道 (错误 " + std::to_string(run.systemError) + ")");
    case RunEnd::NotFound:
      return Fail("找不到mencoder");
    case RunEnd::TimedOut:
      return Fail("mencoder超时");
    case RunEnd::Stalled: {
      Judgement j = Fail("mencoder无响应, 已结束", words);
      j.note = "mencoder " + std::to_string(kStalledMs / 60000) +
               "分钟没有输出, 输出文件也没有增长; 已结束它, 文件保留。";
      return j;
    }
    case RunEnd::Hung:
      // Ended at its end: the file says whether the run is done.
      if (Complete(output, words))
        return Finished(output, words, "mencoder写完后没有退出, 已结束它; 文件完整。");
      return Fail("mencoder完成后未退出", words);
    case RunEnd::Aborted:
    case RunEnd::OutputEnded:
      break;
  }
  // The output ended but the encoder had not exited: Start ends it, so its
  // file may be unfinished.
  if (run.exit.kind == ChildExit::Running) return Fail("mencoder未正常退出", words);
  if (run.exit.kind == ChildExit::Signaled)
    return Fail("mencoder异常终止 (信号 " + std::to_string(run.exit.code) + ")", words);

  if (run.exit.kind == ChildExit::Exited && run.exit.code != 0) {
    // The encoder's own words say what the person can do about it. The
    // output's is checked first: on a failed output it also says it could
    // not open a file.
    if (words.outputUnwritable) return Fail(kReasonOutputUnwritable, words);
    if (words.damaged) return Fail("文件不完整, 缺少索引", words);
    if (words.broken) return Fail("文件已损坏, 无法读取", words);
    if (words.unknownFormat) return Fail("无法识别的视频格式", words);
    if (words.inputUnreadable) return Fail(kReasonInputUnreadable, words);
    if (words.noVideo) {
      // Stock encoders need a picture to copy; the project's own takes
      // sound alone.
      Judgement j = Fail("没有视频流, 此编码器不支持", words);
      j.note = "这个mencoder只能转换有视频的文件; Vorelda自带的mencoder也能转换只有声音的文件。";
      return j;
    }
    return Fail("mencoder出错 (代码 " + std::to_string(run.exit.code) + ")", words);
  }
  const bool nothing = output.file.state != FileState::HasData;
  // Without its index the encoder may take the file for another kind and
  // find nothing in it; a sound track it cannot decode gives no sound.
  if (nothing && words.damaged) return Fail("文件不完整, 缺少索引", words);
  if (nothing && !words.missingCodec.empty())
    return Fail("不支持的音轨: " + words.missingCodec, words);
  if (output.file.state == FileState::Missing) return Fail("没有生成输出文件", words);
  // The encoder ignores write errors: on a full disk it exits 0 and its
  // summary still gives the whole size.
  if (words.audioBytes && output.file.bytes < *words.audioBytes)
    return Fail("输出不完整, 磁盘可能已满", words);
  if (output.file.state == FileState::Empty) {
    if (words.summary && !words.audioBytes) return Fail("视频没有音轨", words);
    return Fail("输出文件为空", words);
  }
  // The encoder goes on after a change of the sound's rate or channels as
  // if there was none: the rest is garbled, unless it resampled.
  if (words.formatChange && !words.resampled) {
    Judgement j = Fail("音频格式中途改变, 后段有误", words);
    j.note = "视频的声音中途改变了采样率或声道数, mencoder没有转换过来; 文件保留。";
    return j;
  }
  return Finished(output, words, {});
}

std::string RunTip(const Judgement& judged, const RunOutcome& run, size_t maxLines) {
  std::string tip = judged.note;
  size_t lines = tip.empty() ? 0 : 1;
  auto add = [&](std::string_view line) {
    if (!tip.empty()) tip += '\n';
    tip += line;
    ++lines;
  };
  for (std::string_view line : LinesOf(judged.evidence)) {
    if (lines >= maxLines) break;
    add(line);
  }
  const std::string last = LastLines(run.words.empty() ? run.tail : run.words, maxLines);
  std::vector<std::string_view> rest;
  for (std::string_view line : LinesOf(last))
    if (judged.evidence.find(line) == std::string::npos) rest.push_back(line);
  const size_t room = maxLines > lines ? maxLines - lines : 0;
  for (size_t i = rest.size() > room ? rest.size() - room : 0; i < rest.size(); ++i) add(rest[i]);
  return tip;
}

}  // namespace vorelda
