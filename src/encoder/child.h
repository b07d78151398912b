// A child process whose standard output and standard error flow into one
// pipe: the platform's side of a captured run.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "encoder/cmdline.h"

namespace vorelda {

enum class LaunchStatus {
  Started,
  PipeFailed,   // the pipe could not be created
  NotFound,     // the process could not be created
};

enum class WaitStatus {
  Readable,  // output is waiting to be read
  Idle,      // nothing yet; the wait ran out or window input arrived
  Ended,     // the pipe is closed: every writer has gone
};

struct ChildExit {
  enum Kind { Running, Exited, Signaled } kind = Running;
  int code = 0;  // exit code, or the signal number
};

class Child {
 public:
  virtual ~Child() = default;

  // Creates the pipe and starts the command hidden, with its standard output
  // and standard error on the pipe. On PipeFailed, *systemError holds the
  // system's error code.
  virtual LaunchStatus Launch(const EncoderCommand& command, unsigned long* systemError) = 0;

  // Waits at most timeoutMs for output. May return early (Idle) when the
  // window has input to process. After a read that filled its buffer it may
  // answer Readable without looking: the output streams, and a look would
  // cost as much as the read.
  virtual WaitStatus Wait(int timeoutMs) = 0;

  // Reads at most size bytes of waiting output. Returns the count; 0 when
  // the output has ended or the read failed; kNothingYet when a Readable
  // that did not look found nothing after all (wait again). Never blocks
  // after a Readable.
  virtual long Read(char* buffer, long size) = 0;
  static constexpr long kNothingYet = -1;

  // How the child stands now, waiting at most waitMs for it to finish.
  virtual ChildExit Status(int waitMs) = 0;

  // Closes the process and the pipe. Does not end a child still running.
  virtual void Close() = 0;

  // Output bytes as UTF-8 text: on Windows each line as UTF-8 when it is
  // valid UTF-8, else from the ANSI code page; on POSIX the bytes are taken
  // as UTF-8, invalid sequences replaced.
  virtual std::string Decode(std::string_view bytes) const = 0;
};

// The platform's child process.
std::unique_ptr<Child> NewChild();

}  // namespace vorelda
