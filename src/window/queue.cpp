/*
 * Keeps an ordered list of inputs and, for each, the last status its run showed, and builds the
 * status line and tooltip texts from that. StartQueue drives it in a fixed order: Begin, then for
 * each file Next, a controller run and Ended, until Next gives none, then Finish. Show records
 * every status as latest_, which Ended copies into the running file's ending. TakeInputs fills the
 * queue and the window from a new list of files.
 */
#include "window/queue.h"

#include <utility>

#include "window/controller.h"

namespace vorelda {
namespace {

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Endings are classed by prefix: starting with kStatusDone is done, with kStatusAborted aborted,
// any other non-empty text failed; a file not yet run is none of the three.
bool IsDone(const QueuedFile& f) { return StartsWith(f.ending, kStatusDone); }
bool IsAborted(const QueuedFile& f) { return StartsWith(f.ending, kStatusAborted); }
bool IsFailed(const QueuedFile& f) { return !f.ending.empty() && !IsDone(f) && !IsAborted(f); }

std::string Line(const QueuedFile& f) {
  return (f.ending.empty() ? std::string("未转换") : f.ending) + "  " + f.input;
}

// The lines, at most kQueueTipLines of them, the rest counted.
std::string Listed(const std::vector<std::string>& lines) {
  std::string tip;
  for (size_t i = 0; i < lines.size() && i < kQueueTipLines; ++i) {
    if (!tip.empty()) tip += '\n';
    tip += lines[i];
  }
  // With 35 lines, the first 30 are listed and one more line counts the other 5.
  if (lines.size() > kQueueTipLines)
    tip += "\n……另有" + std::to_string(lines.size() - kQueueTipLines) + "个";
  return tip;
}

}  // namespace

void Queue::Set(std::vector<std::string> inputs) {
  files_.clear();
  for (std::string& input : inputs) files_.push_back({std::move(input), {}});
  next_ = 0;
  running_ = false;
  stopped_ = false;
}

void Queue::Begin() {
  for (QueuedFile& f : files_) f.ending.clear();
  next_ = 0;
  stopped_ = false;
  running_ = Several();
}

std::optional<std::string> Queue::Next() {
  if (stopped_ || next_ >= files_.size()) return std::nullopt;
  latest_.clear();
  return files_[next_++].input;
}

void Queue::Ended(bool aborted) {
  // next_ is one past the file Next last gave, so next_ - 1 is the running file; the range check
  // skips a call made before any Next.
  if (next_ > 0 && next_ <= files_.size()) files_[next_ - 1].ending = latest_;
  if (aborted) stopped_ = true;
}

void Queue::Finish() { running_ = false; }

std::string Queue::Show(const std::string& status) {
  latest_ = status;
  // next_ is 1 for the first file, so with 3 files the first shows as 1/3; outside a queue or
  // before any Next the text passes unchanged.
  if (!running_ || next_ == 0) return status;
  return "第 " + std::to_string(next_) + "/" + std::to_string(files_.size()) + " 个 " + status;
}

std::string Queue::ShowTip(const std::string& tip) const {
  if (!running_) return tip;
  std::vector<std::string> lines;
  // The bound i + 1 < next_ leaves out the running file, whose ending is set only by Ended: after
  // the third Next, files 0 and 1 are listed.
  for (size_t i = 0; i + 1 < next_ && i < files_.size(); ++i) lines.push_back(Line(files_[i]));
  return Listed(lines);
}

std::string Queue::ChosenStatus() const {
  return "已选" + std::to_string(files_.size()) + "个视频, 点击开始转换";
}

std::string Queue::ChosenTip() const {
  std::vector<std::string> lines;
  for (const QueuedFile& f : files_) lines.push_back(f.input);
  return "将依次转换:\n" + Listed(lines);
}

std::string Queue::SummaryStatus() const {
  size_t done = 0;
  size_t failed = 0;
  bool aborted = stopped_;
  for (const QueuedFile& f : files_) {
    done += IsDone(f);
    failed += IsFailed(f);
    aborted = aborted || IsAborted(f);
  }
  const std::string counts =
      "完成" + std::to_string(done) + "个, 失败" + std::to_string(failed) + "个";
  // An abort anywhere takes precedence over failures, and failures over the all-done text, which
  // counts only the done files.
  if (aborted) return std::string(kStatusAborted) + " " + counts;
  if (failed > 0) return "转换结束!!! " + counts;
  return std::string(kStatusDone) + " 共" + std::to_string(done) + "个视频";
}

std::string Queue::SummaryTip() const {
  std::vector<std::string> lines;
  for (const QueuedFile& f : files_)
    if (IsFailed(f)) lines.push_back(Line(f));
  for (const QueuedFile& f : files_)
    if (!IsFailed(f)) lines.push_back(Line(f));
  return Listed(lines);
}

void TakeInputs(Queue& queue, QueueWindow& window, std::vector<std::string> inputs) {
  // Read before Set replaces the files, so going from several files to one resets a status line
  // that still describes the old queue.
  const bool wasQueue = queue.Several();
  const std::string first = inputs.empty() ? std::string() : inputs.front();
  queue.Set(std::move(inputs));
  window.ShowInput(first);
  if (queue.Several())
    window.ShowStatus(queue.ChosenStatus(), queue.ChosenTip());
  else if (wasQueue)
    window.ShowStatus(kStatusReady, {});  // the words of the queue no longer hold
}

void StartQueue(Queue& queue, Controller& controller, QueueWindow& window) {
  if (controller.Running() || queue.Running()) return;
  if (!queue.Several()) {
    controller.Start(window.Job());
    return;
  }
  queue.Begin();
  while (std::optional<std::string> input = queue.Next()) {
    window.ShowInput(*input);
    controller.Start(window.Job());
    // The run counts as aborted when Aborted() returns -1; Ended then stops the queue, and the
    // next Next gives none.
    queue.Ended(controller.Aborted() == -1);
  }
  queue.Finish();
  // Several() held when the loop began, so Files() is not empty here.
  window.ShowInput(queue.Files().front().input);  // Start again converts them all again
  window.ShowStatus(queue.SummaryStatus(), queue.SummaryTip());
}

}  // namespace vorelda
