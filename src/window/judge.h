// How a run ended, for the person who started it: the status text, what
// the status line's tooltip says, and what is still to be done to the MP3.
// Read from how the encoder ended, the lines it wrote and the file it left.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "encoder/locate.h"
#include "encoder/runcmd.h"
#include "mp3/mp3length.h"

namespace vorelda {

inline constexpr const char* kStatusDone = "转换完成!!!";
inline constexpr const char* kStatusAborted = "转换中止!!!";
inline constexpr const char* kStatusFailed = "转换失败!!!";

// A failure's status text: kStatusFailed, a blank and the reason.
std::string FailedStatus(const std::string& reason);

// Reasons a refused start shares with the encoder's own words.
inline constexpr const char* kReasonInputUnreadable = "无法打开输入视频";
inline constexpr const char* kReasonOutputUnwritable = "无法写入输出文件";

// The silence, with a file that does not grow, after which a running
// encoder is taken for stuck. An encoder that cannot seek in its input
// reads up to a clip's start without a word, at the disk's pace: a 4 GiB
// stream from a disk that gives 5 MB/s takes some 14 minutes.
inline constexpr long kStalledMs = 15L * 60 * 1000;

struct RunOutput {
  FileFacts file;
  std::optional<Mp3Length> mp3;  // its frames, when they were counted
  double clipSeconds = 0;        // the clip's length; 0 for a whole file
};

struct Judgement {
  std::string status;
  bool done = false;        // the MP3 is kept as the run's result: it gets its header
  uint64_t keepFrames = 0;  // when not 0: the MP3 is cut to its first keepFrames frames
  std::string note;         // for the tooltip, before the encoder's own lines
  std::string evidence;     // the encoder's lines the status rests on
};

Judgement JudgeRun(bool aborted, const RunOutcome& run, const RunOutput& output);

// The tooltip after a run: the note, the encoder's lines the status rests
// on, then its last lines worth reading, maxLines of its lines in all.
std::string RunTip(const Judgement& judged, const RunOutcome& run, size_t maxLines);

}  // namespace vorelda
