#include "encoder/cmdline.h"

#include "encoder/numbers.h"

namespace vorelda {
namespace {

const char* const kOptions[] = {"-oac", "mp3lame", "-ovc", "copy", "-of", "rawaudio"};

struct Clip {
  std::string start;
  std::string length;
};

bool IsClip(const EncoderJob& job) { return job.clipMode != 0; }

Clip ClipNumbers(const EncoderJob& job) {
  return {WriteNumber(ReadNumber(job.startText)), WriteNumber(ReadNumber(job.lengthText))};
}

}  // namespace

std::string MakeCmdLine(const std::string& programFolder, const EncoderJob& job) {
  const std::string q = "\"";
  std::string line = q + programFolder + "\\mencoder.exe" + q;
  for (const char* option : kOptions) line += std::string(" ") + option;
  line += " ";
  if (IsClip(job)) {
    Clip clip = ClipNumbers(job);
    line += " -ss " + clip.start + " -endpos " + clip.length + " ";
  }
  line += q + job.input + q + "  -o " + q + job.output + q;
  return line;
}

std::vector<std::string> MakeArgs(const std::string& encoderPath, const EncoderJob& job) {
  std::vector<std::string> args{encoderPath};
  for (const char* option : kOptions) args.emplace_back(option);
  if (IsClip(job)) {
    Clip clip = ClipNumbers(job);
    args.insert(args.end(), {"-ss", clip.start, "-endpos", clip.length});
  }
  // "--" would be the usual guard for a name with a leading dash, but the
  // encoder's option parser does not take it before -o; a dash-led name is
  // passed as "./-name" instead when it is relative.
  auto guard = [](const std::string& path) {
    return (!path.empty() && path[0] == '-') ? "./" + path : path;
  };
  args.push_back(guard(job.input));
  args.push_back("-o");
  args.push_back(guard(job.output));
  return args;
}

EncoderCommand MakeEncoderCommand(const std::string& programFolder,
                                  const std::string& encoderPath,
                                  const EncoderJob& job) {
  return {MakeCmdLine(programFolder, job), MakeArgs(encoderPath, job)};
}

}  // namespace vorelda
