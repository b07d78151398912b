// Every text the status line can show, for the tests that measure them
// against its width: the run's framing texts, the widest progress, every
// reason a run can fail with, and the refusals of clip values and outputs.
#pragma once

#include <string>
#include <vector>

#include "window/controller.h"
#include "window/queue.h"

namespace vorelda::testing {

// Gathers the texts into one vector: the fixed status constants, JudgeRun's status for each kind
// of run ending, the clip and output refusals, and the texts a queue of 99 files produces.
inline std::vector<std::string> EveryStatusText() {
  std::vector<std::string> texts = {kStatusReady, kStatusStarting, kStatusDone, kStatusAborted,
                                    "正在转换, 已转换100%."};
  auto outcome = [](RunEnd end, ChildExit::Kind kind, int code, const char* tail) {
    RunOutcome run;
    run.end = end;
    run.exit.kind = kind;
    run.exit.code = code;
    // Every outcome carries the same system error code, so any text that quotes one gets the same
    // number in each case.
    run.systemError = 1450;
    run.tail = tail;
    return run;
  };
  const FileFacts filled{FileState::HasData, 100};
  const FileFacts empty{FileState::Empty, 0};
  const struct {
    RunOutcome run;
    FileFacts output;
  } endings[] = {
      {outcome(RunEnd::EmptyCommand, ChildExit::Running, 0, ""), filled},
      {outcome(RunEnd::PipeFailed, ChildExit::Running, 0, ""), filled},
      {outcome(RunEnd::NotFound, ChildExit::Running, 0, ""), filled},
      {outcome(RunEnd::TimedOut, ChildExit::Running, 0, ""), filled},
      {outcome(RunEnd::Hung, ChildExit::Running, 0, ""), filled},
      {outcome(RunEnd::OutputEnded, ChildExit::Running, 0, ""), filled},
      {outcome(RunEnd::OutputEnded, ChildExit::Signaled, 15, ""), filled},
      {outcome(RunEnd::OutputEnded, ChildExit::Exited, 255, ""), filled},
      {outcome(RunEnd::OutputEnded, ChildExit::Exited, 1, "Cannot open output file 'x'."), filled},
      {outcome(RunEnd::OutputEnded, ChildExit::Exited, 1, "Cannot open demuxer."), filled},
      {outcome(RunEnd::OutputEnded, ChildExit::Exited, 1, "av_open_input_stream() failed"), filled},
      {outcome(RunEnd::OutputEnded, ChildExit::Exited, 1, "Cannot open file/device."), filled},
      {outcome(RunEnd::OutputEnded, ChildExit::Exited, 1, "Video stream is mandatory!"), filled},
      {outcome(RunEnd::OutputEnded, ChildExit::Exited, 0, ""), FileFacts{}},
      {outcome(RunEnd::OutputEnded, ChildExit::Exited, 0, ""), empty},
      {outcome(RunEnd::OutputEnded, ChildExit::Exited, 0, "Audio stream: 1 kbit/s size: 500 bytes"),
       filled},
      {outcome(RunEnd::OutputEnded, ChildExit::Exited, 0, "Video stream: 1 kbit/s size: 5 bytes"),
       empty},
  };
  // JudgeRun is always called here with false as its first argument and only its status is kept;
  // each ending pairs a run with a filled, empty or default output file.
  for (const auto& e : endings) texts.push_back(JudgeRun(false, e.run, RunOutput{e.output}).status);
  // What the encoder's warnings and the MP3's frames add, with the widest
  // numbers they can hold.
  auto judged = [](RunOutcome run, FileFacts file, double clip, uint64_t frames) {
    RunOutput output;
    output.file = file;
    output.clipSeconds = clip;
    // An MP3 length is set only for a non-zero frame count, so calls with 0 frames measure the
    // text without one.
    if (frames > 0) output.mp3 = Mp3Length{true, frames, true, 8000, 576};
    return JudgeRun(false, run, output).status;
  };
  RunOutcome exited = outcome(RunEnd::OutputEnded, ChildExit::Exited, 0, "");
  RunOutcome said = exited;
  said.words = "Cannot find codec for audio format 0x00000102.";
  texts.push_back(judged(said, empty, 0, 0));
  said.words = "moov atom not found";
  texts.push_back(judged(said, empty, 0, 0));
  said.words = "stream 1, offset 0x2749e: partial file";
  texts.push_back(judged(said, filled, 0, 1388888));  // 99999.9 s, some 28 hours
  said.words = "Audio format change detected!";
  texts.push_back(judged(said, filled, 0, 0));
  // 999999 and 99999 clip seconds pair the widest clip value with the longest MP3 and with the
  // shortest.
  texts.push_back(judged(exited, filled, 999999, 1388888));
  texts.push_back(judged(exited, filled, 99999, 1));
  texts.push_back(judged(outcome(RunEnd::Stalled, ChildExit::Running, 0, ""), filled, 0, 0));
  texts.push_back(ClipRefusal({"a", "b", 1, "1", "0"}));
  texts.push_back(ClipRefusal({"a", "b", 1, "-1", "5"}));
  texts.push_back(OutputRefusal({"a", "", 0, "1", "60"}));

  // A queue of 99 files: which one runs, what was chosen, how it summed up.
  std::vector<std::string> files(99, "/v/a.flv");
  Queue queue;
  queue.Set(files);
  texts.push_back(queue.ChosenStatus());
  queue.Begin();
  // The 99th file's status shows the widest position, 99/99; files 0 to 49 end done and 50 to 98
  // failed, giving the summary 50 done and 49 failed, both two-digit counts.
  for (int i = 0; i < 99; ++i) {
    queue.Next();
    if (i == 98) texts.push_back(queue.Show("正在转换, 已转换100%."));
    queue.Show(i < 50 ? kStatusDone : "转换失败!!! 无法识别的视频格式");
    queue.Ended(false);
  }
  queue.Finish();
  texts.push_back(queue.SummaryStatus());  // done and failed
  // Begin clears the endings but keeps the 99 files: the first ends done, the second aborted, and
  // the other 97 never run, so the summary takes the aborted branch.
  queue.Begin();
  queue.Next();
  queue.Show(kStatusDone);
  queue.Ended(false);
  queue.Next();
  queue.Show(kStatusAborted);
  queue.Ended(true);
  queue.Finish();
  texts.push_back(queue.SummaryStatus());  // aborted
  // Two files that both end done give the all-done summary, which counts only done files.
  queue.Set({"/v/a.flv", "/v/b.flv"});
  queue.Begin();
  // Next returns an empty optional after the second file, which ends the loop.
  while (queue.Next()) {
    queue.Show(kStatusDone);
    queue.Ended(false);
  }
  queue.Finish();
  texts.push_back(queue.SummaryStatus());  // all done
  return texts;
}

}  // namespace vorelda::testing
