// Several videos converted one after another with the window's clip
// settings: which one runs, how each ended, and the texts that say so.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "encoder/cmdline.h"

namespace vorelda {

class Controller;

struct QueuedFile {
  std::string input;
  std::string ending;  // the final status of its run; empty until it has run
};

class Queue {
 public:
  // The files the window was given, in order; replaces the ones before.
  // One file is no queue: the window converts it as it always does.
  void Set(std::vector<std::string> inputs);
  const std::vector<QueuedFile>& Files() const { return files_; }
  bool Several() const { return files_.size() > 1; }
  bool Running() const { return running_; }

  // A run of every file from the first; what they ended with before is
  // forgotten.
  void Begin();
  // The next file to convert, which becomes the running one; none once
  // every file has run or an abort ended the rest.
  std::optional<std::string> Next();
  // The running file's run is over: the last status it showed is its
  // ending. An abort ends the rest as well.
  void Ended(bool aborted);
  void Finish();

  // What the status line shows for a text of the running conversion: the
  // text as it is, or while a queue runs, which file of how many before it.
  // Keeps the text as the running file's latest.
  std::string Show(const std::string& status);
  // What the status line's tooltip shows: the given text, or while a queue
  // runs, the files finished so far, each with its ending.
  std::string ShowTip(const std::string& tip) const;

  // Several files given and waiting for Start.
  std::string ChosenStatus() const;
  std::string ChosenTip() const;
  // Once the queue has run: how many were done and failed, and every file
  // with its ending, the failed ones first.
  std::string SummaryStatus() const;
  std::string SummaryTip() const;

 private:
  std::vector<QueuedFile> files_;
  size_t next_ = 0;     // the file Next gives
  bool running_ = false;
  bool stopped_ = false;  // an abort ended the rest
  std::string latest_;  // the running file's latest status
};

// Lines a tooltip lists at most; the rest are counted on one more line.
inline constexpr size_t kQueueTipLines = 30;

// What a queue asks of the window between its conversions.
class QueueWindow {
 public:
  virtual ~QueueWindow() = default;
  // Fills the input with the file and the output with its default, as
  // Browse does.
  virtual void ShowInput(const std::string& input) = 0;
  // The conversion the window's fields ask for now.
  virtual EncoderJob Job() const = 0;
  virtual void ShowStatus(const std::string& status, const std::string& tip) = 0;
};

// The files the window was given (from the command line, a drop or the
// Open dialog) fill it: the first as Browse fills it, and several make a
// queue that Start converts. None (a cancelled dialog) empties the input.
void TakeInputs(Queue& queue, QueueWindow& window, std::vector<std::string> inputs);

// Start: converts the queue's files one after another with the controller,
// or the window's fields as they stand when there is no queue.
void StartQueue(Queue& queue, Controller& controller, QueueWindow& window);

}  // namespace vorelda
