// A scripted child process for testing the run loop and the controller
// without starting anything.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <thread>

#include "encoder/child.h"

namespace vorelda::testing {

// One scripted event: Data feeds Read, Idle makes one Wait report idle, and End, like an empty
// script, makes Wait report the end and Status report the configured exit.
struct Step {
  enum Kind { Data, Idle, End } kind;
  std::string bytes;               // for Data
  // For a Data step it runs once Read takes the step's last byte.
  std::function<void()> after;     // runs when the step is consumed
};

inline Step Out(std::string bytes, std::function<void()> after = {}) {
  return {Step::Data, std::move(bytes), std::move(after)};
}
inline Step Quiet(std::function<void()> after = {}) { return {Step::Idle, {}, std::move(after)}; }

class FakeChild : public Child {
 public:
  LaunchStatus launch = LaunchStatus::Started;
  unsigned long launchError = 0;
  ChildExit exit{ChildExit::Exited, 0};
  bool exitedWhileScriptRuns = false;  // Status reports the exit before the script ends
  int idleSleepMs = 0;                 // real time an Idle step takes
  std::deque<Step> script;

  int launches = 0;
  int closes = 0;
  int reads = 0;
  EncoderCommand launched;

  LaunchStatus Launch(const EncoderCommand& command, unsigned long* systemError) override {
    ++launches;
    launched = command;
    *systemError = launchError;
    return launch;
  }
  // Wait pops only Idle steps. A Data step waits for Read to drain it and an End step stays, so
  // later Wait and Status calls still see the end.
  WaitStatus Wait(int) override {
    if (script.empty() || script.front().kind == Step::End) return WaitStatus::Ended;
    if (script.front().kind == Step::Data) return WaitStatus::Readable;
    Step step = std::move(script.front());
    script.pop_front();
    if (idleSleepMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(idleSleepMs));
    if (step.after) step.after();
    return WaitStatus::Idle;
  }
  long Read(char* buffer, long size) override {
    ++reads;
    if (script.empty() || script.front().kind != Step::Data) return 0;
    Step& step = script.front();
    // Ten bytes read with size 4 come back as 4, 4 and 2; a front step that is not Data gives 0.
    long n = std::min<long>(size, static_cast<long>(step.bytes.size()));
    std::copy(step.bytes.begin(), step.bytes.begin() + n, buffer);
    step.bytes.erase(0, static_cast<size_t>(n));
    if (step.bytes.empty()) {
      // The callback is moved out first because pop_front destroys the step that holds it.
      auto after = std::move(step.after);
      script.pop_front();
      if (after) after();
    }
    return n;
  }
  ChildExit Status(int) override {
    bool done = script.empty() || script.front().kind == Step::End;
    // With exitedWhileScriptRuns the exit is reported while Data or Idle steps remain; otherwise
    // the child is Running until the script ends.
    if (done || exitedWhileScriptRuns) return exit;
    return {ChildExit::Running, 0};
  }
  void Close() override { ++closes; }
  std::string Decode(std::string_view bytes) const override { return std::string(bytes); }
};

}  // namespace vorelda::testing
