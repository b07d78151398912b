#include "window/controller.h"

#include <cmath>

#include "encoder/numbers.h"

namespace vorelda {
namespace {

class HostAdapter : public RunHost {
 public:
  HostAdapter(ControllerPlatform& platform, const int16_t& aborted)
      : platform_(platform), aborted_(aborted) {}
  void ProcessEvents() override { platform_.ProcessEvents(); }
  void SetStatus(const std::string& text) override { platform_.SetStatus(text); }
  bool AbortRequested() override { return aborted_ == -1; }

 private:
  ControllerPlatform& platform_;
  const int16_t& aborted_;
};

std::string Failed(const std::string& reason) { return std::string(kStatusFailed) + " " + reason; }

// Reasons both a refused start and the encoder's own words can give.
const char kInputUnreadable[] = "无法打开输入视频";
const char kOutputUnwritable[] = "无法写入输出文件";

// What the MP3's header can say about the encoder: the encoder's sound goes
// through the LAME library (3.100 in the encoders the tool is built and
// tested with), which starts the sound 576 samples into the stream. The
// padding at the end depends on the input's length, which is not known.
EncoderTag EncoderTagOfRun() {
  EncoderTag tag;
  tag.name = "LAME3.100";
  tag.delay = 576;
  return tag;
}

}  // namespace

RunOptions DefaultStartOptions() {
  RunOptions o;
  o.chunkSize = 256;
  o.timeoutSecs = 0;
  o.keepAll = false;  // only the tail is used: memory stays flat on long runs
  o.gatherMs = 10;    // fewer wake-ups while the encoder streams status lines
  return o;
}

std::string ClipRefusal(const EncoderJob& job) {
  if (job.clipMode == 0) return {};
  double length = ReadNumber(job.lengthText);
  if (!std::isfinite(length) || length <= 0) return Failed("截取长度须大于0秒");
  double start = ReadNumber(job.startText);
  if (!std::isfinite(start) || start < 0) return Failed("开始时间不能小于0秒");
  return {};
}

std::string OutputRefusal(const EncoderJob& job) {
  if (!job.output.empty()) return {};
  return Failed("请设置输出mp3路径");
}

std::string PathRefusalStatus(PathRefusal why) {
  switch (why) {
    case PathRefusal::None:
      break;
    case PathRefusal::NoShortName:
      return Failed("文件名含特殊字符, 请改名");
    case PathRefusal::InputMissing:
      return Failed(kInputUnreadable);
    case PathRefusal::OutputUnwritable:
      return Failed(kOutputUnwritable);
  }
  return {};
}

std::string PathRefusalTip(const CarriedPaths& paths) {
  switch (paths.refusal) {
    case PathRefusal::None:
      break;
    case PathRefusal::NoShortName:
      return "这个名字里有系统代码页之外的字符, mencoder收不到;\n"
             "这个磁盘又不保存短文件名 (8.3), 无法用短名代替。\n"
             "请把文件或文件夹改名, 或移到别的磁盘 (如系统盘)。\n" +
             paths.refused;
    case PathRefusal::InputMissing:
      return "找不到输入视频:\n" + paths.refused;
    case PathRefusal::OutputUnwritable:
      return "无法创建输出文件:\n" + paths.refused;
  }
  return {};
}

std::string Controller::FinalStatus(bool aborted, const RunOutcome& run, const FileFacts& output) {
  if (aborted) return kStatusAborted;
  switch (run.end) {
    case RunEnd::EmptyCommand:
      return Failed("没有可运行的命令");
    case RunEnd::PipeFailed:
      return Failed("无法创建管道 (错误 " + std::to_string(run.systemError) + ")");
    case RunEnd::NotFound:
      return Failed("找不到mencoder");
    case RunEnd::Unencodable:
      return Failed("文件名含代码页外字符");
    case RunEnd::TimedOut:
      return Failed("mencoder超时");
    case RunEnd::Hung:
      return Failed("mencoder完成后未退出");
    case RunEnd::Aborted:
    case RunEnd::OutputEnded:
      break;
  }
  // The output ended but the encoder had not exited: Start ends it, so its
  // file may be unfinished.
  if (run.exit.kind == ChildExit::Running) return Failed("mencoder未正常退出");
  if (run.exit.kind == ChildExit::Signaled)
    return Failed("mencoder异常终止 (信号 " + std::to_string(run.exit.code) + ")");

  const EncoderWords words = ReadEncoderWords(run.tail);
  if (run.exit.kind == ChildExit::Exited && run.exit.code != 0) {
    // The encoder's own words say what the person can do about it. The
    // output's is checked first: on a failed output it also says it could
    // not open a file.
    if (words.outputUnwritable) return Failed(kOutputUnwritable);
    if (words.unknownFormat) return Failed("无法识别的视频格式");
    if (words.inputUnreadable) return Failed(kInputUnreadable);
    if (words.noVideo) return Failed("文件没有视频流, 无法转换");
    return Failed("mencoder出错 (代码 " + std::to_string(run.exit.code) + ")");
  }
  if (output.state == FileState::Missing) return Failed("没有生成输出文件");
  // The encoder ignores write errors: on a full disk it exits 0 and its
  // summary still gives the whole size.
  if (words.audioBytes && output.bytes < *words.audioBytes) return Failed("输出不完整, 磁盘可能已满");
  if (output.state == FileState::Empty) {
    if (words.summary && !words.audioBytes) return Failed("视频没有音轨");
    return Failed("输出文件为空");
  }
  return kStatusDone;
}

void Controller::Load() { aborted_ = 0; }

void Controller::Start(const EncoderJob& job) {
  if (running_) return;  // one run at a time; events inside a run may click Start again
  aborted_ = 0;
  platform_.SetStatus(kStatusStarting);
  platform_.SetStatusTip({});

  std::string refusal = OutputRefusal(job);
  if (refusal.empty()) refusal = ClipRefusal(job);
  if (!refusal.empty()) {
    platform_.SetStatus(refusal);
    return;
  }

  EncoderLocation where = platform_.Encoder();
  FileNames& names = platform_.Names();
  const CarriedPaths carried = CarryPaths(where.programFolder, job, names);
  if (carried.refusal != PathRefusal::None) {
    platform_.SetStatus(PathRefusalStatus(carried.refusal));
    platform_.SetStatusTip(PathRefusalTip(carried));
    return;
  }

  running_ = true;
  platform_.SetBusy(true);

  EncoderCommand command =
      MakeEncoderCommand(carried.programFolder, where.encoderPath, carried.job);
  std::unique_ptr<Child> child = platform_.NewChild();
  HostAdapter host(platform_, aborted_);
  RunOptions run = options;
  if (job.clipMode != 0) run.clipSeconds = ReadNumber(job.lengthText);
  last_ = RunCmd(command, run, *child, host);
  child.reset();

  platform_.KillProc(where.imageName);

  bool aborted = aborted_ == -1;
  FileFacts output = aborted ? FileFacts{} : platform_.OutputFile(job.output);
  std::string status = FinalStatus(aborted, last_, output);
  // A finished MP3 gets its header; that it could not is no failure of the
  // run, which keeps its status.
  if (status == kStatusDone) platform_.AddInfoHeader(job.output, EncoderTagOfRun());
  platform_.SetStatus(status);
  // The encoder's words name the paths it was given: show the real names.
  platform_.SetStatusTip(RealNames(LastLines(last_.tail, kTipLines), carried));
  TidyOutput(carried, names);

  running_ = false;
  platform_.SetBusy(false);
}

void Controller::Abort() {
  aborted_ = -1;
  platform_.KillProc(platform_.Encoder().imageName);
}

}  // namespace vorelda
