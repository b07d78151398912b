// Several videos in one go: which file runs, what the status line and its
// tooltip say on the way, and how the queue sums up.
#include "window/queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/controller.h"

namespace vorelda {
namespace {

// kProgress is a mid-run status. kNoVideo and kMissing serve as the endings of failed runs.
const std::string kProgress = "正在转换, 已转换50%.";
const std::string kNoVideo = "转换失败!!! 无法识别的视频格式";
const std::string kMissing = "转换失败!!! 无法打开输入视频";

// One file's run: the final status its conversion shows, and whether 中 止
// was clicked during it.
struct Run {
  // This is the final status given to Show before Ended.
  std::string ending;
  bool abort = false;
};

// With several files, the shown texts carry a counter prefix before the progress text. With one
// file they equal kProgress.
struct QueueCase {
  const char* what;
  std::vector<std::string> files;
  std::vector<Run> runs;               // the runs that happen, in order
  std::vector<std::string> shown;      // the status line during each run, at its progress
  std::string summary;                 // empty: no queue, nothing sums up
  std::string tip;
};

// The loop drives the queue in the order the controller needs: Set, Begin, then Next, Show and
// Ended for each file, and Finish at the end. In these cases failures are listed before completed
// files in the summary tip. After an abort, the remaining files are listed as not converted.
TEST(Queue, RunsEachFileAndSumsUp) {
  const QueueCase cases[] = {
      {"one file is no queue",
       {"/v/a.flv"},
       {{kStatusDone}},
       {kProgress},
       "",
       ""},
      {"all done",
       {"/v/a.flv", "/v/b.flv", "/v/c.flv"},
       {{kStatusDone}, {kStatusDone}, {kStatusDone}},
       {"第 1/3 个 " + kProgress, "第 2/3 个 " + kProgress, "第 3/3 个 " + kProgress},
       "转换完成!!! 共3个视频",
       "转换完成!!!  /v/a.flv\n转换完成!!!  /v/b.flv\n转换完成!!!  /v/c.flv"},
      {"a text file and a missing one fail on their own lines; the rest go on",
       {"/v/a.flv", "/v/notes.txt", "/v/gone.flv", "/v/d.flv"},
       {{kStatusDone}, {kNoVideo}, {kMissing}, {kStatusDone}},
       {"第 1/4 个 " + kProgress, "第 2/4 个 " + kProgress, "第 3/4 个 " + kProgress,
        "第 4/4 个 " + kProgress},
       "转换结束!!! 完成2个, 失败2个",
       kNoVideo + "  /v/notes.txt\n" + kMissing + "  /v/gone.flv\n转换完成!!!  /v/a.flv\n" +
           "转换完成!!!  /v/d.flv"},
      {"an abort in the middle ends the running one and the rest",
       {"/v/a.flv", "/v/b.flv", "/v/c.flv"},
       {{kStatusDone}, {kStatusAborted, true}},
       {"第 1/3 个 " + kProgress, "第 2/3 个 " + kProgress},
       "转换中止!!! 完成1个, 失败0个",
       "转换完成!!!  /v/a.flv\n转换中止!!!  /v/b.flv\n未转换  /v/c.flv"},
      {"an abort after a failure",
       {"/v/a.txt", "/v/b.flv"},
       {{kNoVideo}, {kStatusAborted, true}},
       {"第 1/2 个 " + kProgress, "第 2/2 个 " + kProgress},
       "转换中止!!! 完成0个, 失败1个",
       kNoVideo + "  /v/a.txt\n转换中止!!!  /v/b.flv"},
  };
  for (const QueueCase& c : cases) {
    SCOPED_TRACE(c.what);
    Queue q;
    q.Set(c.files);
    // Several is true only with more than one file.
    EXPECT_EQ(q.Several(), c.files.size() > 1);
    q.Begin();
    std::vector<std::string> ran;
    std::vector<std::string> shown;
    size_t run = 0;
    // Next returns nothing once the files run out or after an abort, which ends the loop early.
    while (std::optional<std::string> input = q.Next()) {
      ASSERT_LT(run, c.runs.size()) << "ran past the runs that should happen";
      ran.push_back(*input);
      // The starting status goes through Show first; only the progress text's result is compared.
      q.Show(kStatusStarting);
      shown.push_back(q.Show(kProgress));
      // While it runs, the tooltip lists the files finished before it.
      std::string tip = q.ShowTip("encoder words");
      // With a single file the queue is not Running, so the encoder's words pass through. During a
      // queue the tip lists the files finished earlier, so it is empty only on the first run.
      if (!q.Running()) EXPECT_EQ(tip, "encoder words");
      else EXPECT_EQ(tip.empty(), run == 0) << tip;
      q.Show(c.runs[run].ending);
      // The ending is shown before Ended, so the queue has this file's status to count and list.
      q.Ended(c.runs[run].abort);
      ++run;
    }
    q.Finish();
    EXPECT_EQ(run, c.runs.size());
    EXPECT_EQ(shown, c.shown);
    for (size_t i = 0; i < ran.size(); ++i) EXPECT_EQ(ran[i], c.files[i]);
    if (!c.summary.empty()) {
      EXPECT_EQ(q.SummaryStatus(), c.summary);
      EXPECT_EQ(q.SummaryTip(), c.tip);
    }
    // Once it has run, texts pass as they are.
    EXPECT_EQ(q.Show(kStatusReady), kStatusReady);
    EXPECT_EQ(q.ShowTip("words"), "words");
  }
}

// The abort stops the first pass. The next Begin clears every ending and restarts at the first
// file.
TEST(Queue, ARunAgainStartsFromTheFirstWithNoEndingsKept) {
  Queue q;
  q.Set({"/v/a.flv", "/v/b.flv"});
  q.Begin();
  q.Next();
  q.Show(kStatusAborted);
  q.Ended(true);
  EXPECT_FALSE(q.Next());
  q.Finish();

  q.Begin();
  EXPECT_EQ(q.Files()[0].ending, "");
  EXPECT_EQ(q.Next(), "/v/a.flv");
  q.Show(kStatusDone);
  q.Ended(false);
  EXPECT_EQ(q.Next(), "/v/b.flv");
}

// With kQueueTipLines+5 files, the tip has a header, kQueueTipLines paths and one line naming the
// other 5. That makes kQueueTipLines+2 lines, hence kQueueTipLines+1 newlines.
TEST(Queue, ChosenFilesAreListedAndALongListIsCut) {
  Queue q;
  q.Set({"/v/a.flv", "/v/b.flv"});
  EXPECT_EQ(q.ChosenStatus(), "已选2个视频, 点击开始转换");
  EXPECT_EQ(q.ChosenTip(), "将依次转换:\n/v/a.flv\n/v/b.flv");

  std::vector<std::string> many;
  for (size_t i = 0; i < kQueueTipLines + 5; ++i) many.push_back("/v/" + std::to_string(i));
  q.Set(many);
  const std::string tip = q.ChosenTip();
  EXPECT_EQ(std::count(tip.begin(), tip.end(), '\n'), static_cast<long>(kQueueTipLines + 1));
  EXPECT_NE(tip.find("……另有5个"), std::string::npos) << tip;
}

// A window that records what the queue asks of it.
struct FakeWindow : QueueWindow {
  std::string input = "before";
  std::string output = "before.mp3";
  std::string status = kStatusReady;
  std::string tip;
  void ShowInput(const std::string& i) override {
    input = i;
    output = i + ".mp3";
  }
  EncoderJob Job() const override { return {input, output, 0, "1", "60"}; }
  void ShowStatus(const std::string& s, const std::string& t) override {
    status = s;
    tip = t;
  }
};

// One file fills the window and leaves the ready status. Two files fill the first and show the
// chosen count. An empty list, as from a cancelled dialog, clears the input (leaving the output as
// ".mp3"), resets the status and empties the queue.
TEST(TakeInputs, FillTheWindowAndMakeAQueueOfSeveral) {
  Queue q;
  FakeWindow w;
  TakeInputs(q, w, {"/v/a.flv"});
  EXPECT_EQ(w.input, "/v/a.flv");
  EXPECT_EQ(w.output, "/v/a.flv.mp3");
  EXPECT_EQ(w.status, kStatusReady) << "one file leaves the status line as Browse does";

  TakeInputs(q, w, {"/v/b.flv", "/v/c.flv"});
  EXPECT_EQ(w.input, "/v/b.flv");
  EXPECT_EQ(w.status, "已选2个视频, 点击开始转换");
  EXPECT_TRUE(q.Several());

  TakeInputs(q, w, {});  // a cancelled dialog
  EXPECT_EQ(w.input, "");
  EXPECT_EQ(w.output, ".mp3");
  EXPECT_EQ(w.status, kStatusReady) << "the queue's words no longer hold";
  EXPECT_FALSE(q.Several());
}

}  // namespace
}  // namespace vorelda
