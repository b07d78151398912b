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

// One argument in double quotes, as CommandLineToArgvW (which the encoder
// reads its command line with) takes it back: backslashes stand for
// themselves unless a double quote follows them, so a run of them before a
// quote, and before the closing one, is doubled, and a quote is escaped.
// Windows names hold no double quote; a folder typed with a backslash at
// its end is the case that matters.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : text) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') backslashes = 2 * backslashes + 1;
    out.append(backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, '\\');
  out += '"';
  return out;
}

}  // namespace

std::string MakeCmdLine(const std::string& programFolder, const EncoderJob& job) {
  // The program's name is read up to the next quote, backslashes and all.
  std::string line = "\"" + programFolder + "\\mencoder.exe\"";
  for (const char* option : kOptions) line += std::string(" ") + option;
  line += " ";
  if (IsClip(job)) {
    Clip clip = ClipNumbers(job);
    line += " -ss " + clip.start + " -endpos " + clip.length + " ";
  }
  line += Quoted(job.input) + "  -o " + Quoted(job.output);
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
