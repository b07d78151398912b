// Running a console command hidden while its output is read, shown as
// progress and collected.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "encoder/child.h"
#include "encoder/cmdline.h"

namespace vorelda {

// What the run needs from the window it runs for.
class RunHost {
 public:
  virtual ~RunHost() = default;
  virtual void ProcessEvents() = 0;                        // serve pending window events
  virtual void SetStatus(const std::string& text) = 0;     // the status line
  virtual bool AbortRequested() = 0;                       // the abort flag is set
  // The output file so far: its size, and the playing time of the whole MP3
  // frames it holds. Asked only while the child is silent, at most once a
  // second.
  virtual uint64_t OutputBytes() { return 0; }
  virtual double OutputSeconds() { return 0; }
};

struct RunOptions {
  long chunkSize = 256;      // bytes per read, and the buffer size
  long timeoutSecs = 0;      // 0 or less: no limit
  bool keepAll = true;       // collect the whole output as the result text
  size_t tailBytes = 4096;   // output kept in any case, the newest part
  int pollMs = 20;           // longest wait before events are served again
  int gatherMs = 0;          // pause after a read that emptied the pipe
  int serveEveryMs = 0;      // while output streams, the window is served after a read once
                             // this long has passed since it last was; 0: after every read.
                             // While the child is silent it is served after every wait.
  int exitGraceMs = 500;     // silence tolerated after the child has exited
  double clipSeconds = 0;    // a clip's length: progress counts the clip; 0 for a whole file
  int hungAfterEndMs = 5000;  // silence tolerated from a running child once it has written
                              // its closing summary or read its whole input, or once its
                              // file holds the whole clip; 0 or less: no limit
  long stalledMs = 0;         // silence tolerated from a running child whose file does not
                              // grow either; 0 or less: no limit
  int fileLookMs = 1000;      // how often the file of a silent child is looked at
};

enum class RunEnd {
  EmptyCommand,  // nothing to run
  PipeFailed,    // the pipe could not be created
  NotFound,      // the process could not be created
  OutputEnded,   // the output ended: the normal end
  Aborted,       // the abort flag was seen
  TimedOut,      // the time limit passed
  Hung,          // the child came to its end, then neither wrote nor exited
  Stalled,       // the child neither wrote nor made its file grow for stalledMs
};

struct RunOutcome {
  std::string text;            // the result: collected output or error text
  RunEnd end = RunEnd::EmptyCommand;
  unsigned long systemError = 0;
  ChildExit exit;              // how the child stood when the run ended
  std::string tail;            // the newest output as written (NUL bytes dropped, blanks
                               // kept), whatever keepAll says
  std::string words;           // the lines worth reading of the whole output (RunLog)
};

// Runs the command, reading its output chunkSize bytes at a time until the
// output ends, the abort flag is seen, the time limit passes or the child
// hangs at its end: once it has written its closing summary, or shown a
// progress of 99 % or more (its place in the input), it neither writes nor
// exits for hungAfterEndMs; in a clip, also once the file it writes holds
// the clip's length and it is as silent; or it neither writes nor makes
// its file grow for stalledMs. A hung or stalled child is left running: ending it is the
// caller's business, as on an abort. The status
// line shows each new progress text; in a clip, the share of the clip that
// the encoder's "Pos:" seconds have reached. Texts of the result:
// "" for an empty command, "CreatePipe failed. Error: N.",
// "File or command not found", "Timeout", else the cleaned output.
RunOutcome RunCmd(const EncoderCommand& command, const RunOptions& options, Child& child,
                  RunHost& host);

}  // namespace vorelda
