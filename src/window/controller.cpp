#include "window/controller.h"

#include <cmath>

#include "encoder/numbers.h"

namespace vorelda {
namespace {

class HostAdapter : public RunHost {
 public:
  HostAdapter(ControllerPlatform& platform, const int16_t& aborted, const std::string& output)
      : platform_(platform), aborted_(aborted), output_(output) {}
  void ProcessEvents() override { platform_.ProcessEvents(); }
  void SetStatus(const std::string& text) override { platform_.SetStatus(text); }
  bool AbortRequested() override { return aborted_ == -1; }
  uint64_t OutputBytes() override { return platform_.OutputFile(output_).bytes; }
  double OutputSeconds() override { return platform_.MeasureMp3(output_).Seconds(); }

 private:
  ControllerPlatform& platform_;
  const int16_t& aborted_;
  const std::string& output_;
};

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
  o.serveEveryMs = 30;  // the window served some thirty times a second, not once a read
  o.stalledMs = kStalledMs;
  return o;
}

std::string ClipRefusal(const EncoderJob& job) {
  if (job.clipMode == 0) return {};
  double length = ReadNumber(job.lengthText);
  if (!std::isfinite(length) || length <= 0) return FailedStatus("截取长度须大于0秒");
  double start = ReadNumber(job.startText);
  if (!std::isfinite(start) || start < 0) return FailedStatus("开始时间不能小于0秒");
  return {};
}

std::string OutputRefusal(const EncoderJob& job) {
  if (!job.output.empty()) return {};
  return FailedStatus("请设置输出mp3路径");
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

  // Every name goes to the encoder whole, as the user chose it: a file it
  // cannot open or write is its to say, and its words give the reason.
  EncoderLocation where = platform_.Encoder();
  running_ = true;
  platform_.SetBusy(true);

  EncoderCommand command = MakeEncoderCommand(where.programFolder, where.encoderPath, job);
  std::unique_ptr<Child> child = platform_.NewChild();
  HostAdapter host(platform_, aborted_, job.output);
  RunOptions run = options;
  if (job.clipMode != 0) run.clipSeconds = ReadNumber(job.lengthText);
  last_ = RunCmd(command, run, *child, host);
  child.reset();

  platform_.KillProc(where.imageName);

  bool aborted = aborted_ == -1;
  RunOutput output;
  output.clipSeconds = run.clipSeconds;
  if (!aborted) {
    output.file = platform_.OutputFile(job.output);
    if (output.file.state == FileState::HasData) output.mp3 = platform_.MeasureMp3(job.output);
  }
  const Judgement judged = JudgeRun(aborted, last_, output);
  // A finished MP3 gets its header, and a clip longer than asked is cut to
  // it; that either could not be done is no failure of the run, which keeps
  // its status.
  if (judged.done)
    platform_.AddInfoHeader(job.output, EncoderTagOfRun(),
                            judged.keepFrames > 0 ? judged.keepFrames : kAllFrames);
  platform_.SetStatus(judged.status);
  platform_.SetStatusTip(RunTip(judged, last_, kTipLines));

  running_ = false;
  platform_.SetBusy(false);
}

void Controller::Abort() {
  aborted_ = -1;
  platform_.KillProc(platform_.Encoder().imageName);
}

}  // namespace vorelda
