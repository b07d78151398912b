#include "encoder/runcmd.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <thread>
#include <vector>

#include "encoder/chunk.h"
#include "encoder/lastwords.h"
#include "encoder/numbers.h"
#include "encoder/runlog.h"

namespace vorelda {
namespace {

using Clock = std::chrono::steady_clock;

// A clip's file holds the clip once its frames play this close to the
// clip's length: the encoder ends a clip on a frame boundary at or past it.
constexpr double kClipSlackSeconds = 0.1;

// Keeps the newest `limit` bytes of everything appended, from the start of
// a line where one begins in them, so no line is kept cut in half.
class Tail {
 public:
  explicit Tail(size_t limit) : limit_(limit) {}
  void Append(std::string_view s) {
    if (limit_ == 0) return;
    text_ += s;
    if (text_.size() > 2 * limit_) Cut();
  }
  std::string Take() {
    if (text_.size() > limit_) Cut();
    if (cut_) {
      size_t end = text_.find_first_of("\r\n");
      if (end != std::string::npos) text_.erase(0, end + 1);
    }
    return std::move(text_);
  }

 private:
  void Cut() {
    text_.erase(0, text_.size() - limit_);
    cut_ = true;
  }

  size_t limit_;
  std::string text_;
  bool cut_ = false;  // older output was dropped: the first line may be a part
};

}  // namespace

RunOutcome RunCmd(const EncoderCommand& command, const RunOptions& options, Child& child,
                  RunHost& host) {
  RunOutcome out;
  if (command.empty()) {
    out.end = RunEnd::EmptyCommand;
    return out;
  }

  unsigned long error = 0;
  switch (child.Launch(command, &error)) {
    case LaunchStatus::PipeFailed:
      out.end = RunEnd::PipeFailed;
      out.systemError = error;
      out.text = "CreatePipe failed. Error: " + std::to_string(error) + ".";
      return out;
    case LaunchStatus::NotFound:
      out.end = RunEnd::NotFound;
      out.text = "File or command not found";
      return out;
    case LaunchStatus::Started:
      break;
  }

  const long chunkSize = options.chunkSize > 0 ? options.chunkSize : 1;
  std::vector<char> buffer(static_cast<size_t>(chunkSize), '\0');
  const Clock::time_point started = Clock::now();
  auto timedOut = [&] {
    if (options.timeoutSecs <= 0) return false;
    auto whole = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started);
    return whole.count() > options.timeoutSecs;
  };

  ProgressScanner scanner;
  Tail tail(options.tailBytes);
  std::optional<std::string> shown;  // the progress text of the status this run last set
  std::string latest;                // the newest progress text, as last read for its number
  bool quietSinceExit = false;
  Clock::time_point quietFrom;
  // The encoder's end: its summary, or its place in the input at the last
  // byte. Some encoders stay there, spinning, instead of exiting.
  SummarySpotter summary;
  bool summarySeen = false;
  bool inputRead = false;
  Clock::time_point lastOutput = started;
  const auto serveEvery = std::chrono::milliseconds(std::max(options.serveEveryMs, 0));
  Clock::time_point served;  // when the window was last served; never yet
  RunLog log;
  // The file as last looked at while the child was silent.
  Clock::time_point fileLooked = started;
  Clock::time_point fileGrew = started;
  uint64_t fileBytes = 0;
  bool clipWritten = false;

  out.end = RunEnd::OutputEnded;
  for (;;) {
    WaitStatus wait = child.Wait(options.pollMs);
    if (wait == WaitStatus::Ended) break;

    if (wait == WaitStatus::Idle) {
      host.ProcessEvents();
      served = Clock::now();
      if (timedOut()) {
        out.end = RunEnd::TimedOut;
        break;
      }
      if (host.AbortRequested()) {
        out.end = RunEnd::Aborted;
        break;
      }
      // The child may be gone while something it started still holds the
      // pipe open: stop once it has been quiet for a while.
      if (child.Status(0).kind != ChildExit::Running) {
        if (!quietSinceExit) {
          quietSinceExit = true;
          quietFrom = Clock::now();
        } else if (Clock::now() - quietFrom > std::chrono::milliseconds(options.exitGraceMs)) {
          break;
        }
        continue;
      }
      const Clock::time_point now = Clock::now();
      const auto lookEvery = std::chrono::milliseconds(options.fileLookMs);
      const bool looking = now - fileLooked >= lookEvery && now - lastOutput >= lookEvery;
      if (looking) {
        fileLooked = now;
        if (options.stalledMs > 0) {
          const uint64_t bytes = host.OutputBytes();
          if (bytes != fileBytes) {
            fileBytes = bytes;
            fileGrew = now;
          }
        }
      }
      const auto silence = now - std::max(lastOutput, fileGrew);
      if (options.stalledMs > 0 && silence > std::chrono::milliseconds(options.stalledMs)) {
        out.end = RunEnd::Stalled;
        break;
      }
      if (options.hungAfterEndMs <= 0 ||
          now - lastOutput <= std::chrono::milliseconds(options.hungAfterEndMs))
        continue;
      // Some encoders spin at the end of a clip they have written whole.
      if (looking && options.clipSeconds > 0 && !clipWritten)
        clipWritten = host.OutputSeconds() + kClipSlackSeconds >= options.clipSeconds;
      if (summarySeen || inputRead || clipWritten) {
        out.end = RunEnd::Hung;
        break;
      }
      continue;
    }

    long n = child.Read(buffer.data(), chunkSize);
    if (n == Child::kNothingYet) continue;  // a streaming guess that found the pipe empty
    if (n <= 0) break;
    quietSinceExit = false;
    lastOutput = Clock::now();
    // The encoder writes a status line a frame, thousands a second: the
    // window needs serving far less often than that.
    if (lastOutput - served >= serveEvery) {
      host.ProcessEvents();
      served = lastOutput;
    }
    if (timedOut()) {
      out.end = RunEnd::TimedOut;
      break;
    }

    // The chunk is read where it lies: each reader below copies only what
    // it keeps.
    const std::string_view chunk = DropNuls(buffer.data(), static_cast<size_t>(n));
    if (std::optional<std::string> progress = scanner.Feed(chunk)) {
      if (scanner.Latest() != latest) {
        latest = scanner.Latest();
        inputRead = ReadNumber(latest) >= 99;
      }
      // The encoder's own percentage is its place in the whole input: in a
      // clip it neither starts at 0 nor reaches 100.
      std::optional<std::string> percent;
      if (options.clipSeconds <= 0) {
        percent = std::move(progress);
      } else if (std::optional<double> seconds = scanner.Seconds()) {
        percent = ClipProgress(*seconds, options.clipSeconds);
      }
      // The status line is set when its text changes, not for every chunk.
      if (percent && percent != shown) {
        host.SetStatus(ProgressStatus(options.clipSeconds <= 0 ? child.Decode(*percent) : *percent));
        shown = std::move(percent);
      }
    }
    tail.Append(chunk);
    log.Feed(chunk);
    summarySeen = summary.Feed(chunk);
    if (options.keepAll) out.text += child.Decode(TrimBlanks(chunk));

    if (host.AbortRequested()) {
      out.end = RunEnd::Aborted;
      break;
    }
    // A short read has emptied the pipe. The encoder writes one status line
    // per frame, and waking for each of them costs the loop more than its
    // reading; a moment's pause lets the next reads find whole chunks.
    if (n < chunkSize && options.gatherMs > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(options.gatherMs));
  }

  out.exit = child.Status(out.end == RunEnd::OutputEnded ? 1000 : 0);
  child.Close();
  out.tail = child.Decode(tail.Take());
  out.words = child.Decode(log.Text());
  if (out.end == RunEnd::TimedOut) out.text = "Timeout";
  return out;
}

}  // namespace vorelda
