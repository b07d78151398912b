// Start and Abort: runs one conversion at a time and frames it with the
// status texts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "encoder/child.h"
#include "encoder/cmdline.h"
#include "encoder/lastwords.h"
#include "encoder/locate.h"
#include "encoder/runcmd.h"
#include "mp3/infoheader.h"
#include "mp3/mp3length.h"
#include "window/judge.h"

namespace vorelda {

inline constexpr const char* kStatusReady = "设置输入视频和输出路径后点击开始";
inline constexpr const char* kStatusStarting = "开始转换到mp3";

// Lines of the encoder's own output the status line's tooltip shows.
inline constexpr size_t kTipLines = 10;

// Everything the controller needs from the platform and the window.
class ControllerPlatform {
 public:
  virtual ~ControllerPlatform() = default;
  virtual void SetStatus(const std::string& text) = 0;
  virtual void SetStatusTip(const std::string& text) = 0;  // the status line's tooltip
  virtual void SetBusy(bool busy) = 0;  // a run starts or ends
  virtual void ProcessEvents() = 0;
  virtual std::unique_ptr<Child> NewChild() = 0;
  virtual void KillProc(const std::string& imageName) = 0;  // own children only
  virtual EncoderLocation Encoder() = 0;
  virtual FileFacts OutputFile(const std::string& path) = 0;
  // Gives a finished MP3 the header players read its length from, keeping
  // its first keepFrames frames (kAllFrames: all of them).
  virtual HeaderResult AddInfoHeader(const std::string& path, const EncoderTag& encoder,
                                     uint64_t keepFrames) = 0;
  // The whole frames of an MP3, also of one still being written.
  virtual Mp3Length MeasureMp3(const std::string& path) = 0;
};

// The run Start asks for: 256-byte chunks, no time limit, only a tail and
// the lines worth reading kept, the window served every 30 ms while output
// streams, a stuck encoder ended after kStalledMs.
RunOptions DefaultStartOptions();

class Controller {
 public:
  explicit Controller(ControllerPlatform& platform) : platform_(platform) {}

  void Load();                       // the window has opened
  void Start(const EncoderJob& job); // runs one conversion; returns when it ends
  void Abort();                      // ends the running encoder

  bool Running() const { return running_; }
  int16_t Aborted() const { return aborted_; }
  const RunOutcome& LastRun() const { return last_; }

  RunOptions options = DefaultStartOptions();  // Start's run: 256-byte chunks, no limit, a tail only

 private:
  ControllerPlatform& platform_;
  int16_t aborted_ = 0;
  bool running_ = false;
  RunOutcome last_;
};

// Why the clip values cannot give a clip, or empty when they can.
std::string ClipRefusal(const EncoderJob& job);

// Why Start has no output to write, or empty when it has one.
std::string OutputRefusal(const EncoderJob& job);

}  // namespace vorelda
