// The encoder's command line, built from what the main window holds.
#pragma once

#include <string>
#include <vector>

namespace vorelda {

// What one conversion asks of the encoder.
struct EncoderJob {
  std::string input;       // input video path
  std::string output;      // output MP3 path
  int clipMode = 0;        // check box value: 0 whole file, 1 or 2 clip
  std::string startText;   // clip start, seconds, as typed
  std::string lengthText;  // clip length, seconds, as typed
};

// A command in both of its forms: one line for CreateProcess on Windows,
// an argument vector for exec on POSIX. Each platform uses its own form.
struct EncoderCommand {
  std::string cmdLine;
  std::vector<std::string> argv;
  bool empty() const { return cmdLine.empty() && argv.empty(); }
};

// The Windows command line: the encoder in programFolder, quoted, then the
// options, the quoted input and the quoted output, each name whole as
// CommandLineToArgvW reads it back (the encoder takes its arguments so, from
// the wide command line). In clip mode the encoder gets -ss start and
// -endpos length (it counts -endpos from -ss).
std::string MakeCmdLine(const std::string& programFolder, const EncoderJob& job);

// The same command as separate arguments, encoderPath first.
std::vector<std::string> MakeArgs(const std::string& encoderPath, const EncoderJob& job);

// Both forms at once.
EncoderCommand MakeEncoderCommand(const std::string& programFolder,
                                  const std::string& encoderPath,
                                  const EncoderJob& job);

}  // namespace vorelda
