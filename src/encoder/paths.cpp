#include "encoder/paths.h"

#include <algorithm>

namespace vorelda {
namespace {

class PassThrough : public FileNames {
 public:
  bool Carries(const std::string&) override { return true; }
  ShortName ShortForm(const std::string& path, std::string* shortPath) override {
    *shortPath = path;
    return ShortName::Found;
  }
  bool CreateEmpty(const std::string&) override { return false; }
  void RemoveIfEmpty(const std::string&) override {}
};

// The short form of an existing path, if the command line carries it.
ShortName CarriedShortForm(FileNames& names, const std::string& path, std::string* shortPath) {
  ShortName found = names.ShortForm(path, shortPath);
  // A volume that keeps no short name hands back the long one, and a short
  // name may hold characters of the OEM code page that the ANSI one lacks.
  if (found == ShortName::Found && !names.Carries(*shortPath)) return ShortName::None;
  return found;
}

CarriedPaths Refuse(PathRefusal why, const std::string& path) {
  CarriedPaths refused;
  refused.refusal = why;
  refused.refused = path;
  return refused;
}

}  // namespace

CarriedPaths CarryPaths(const std::string& programFolder, const EncoderJob& job,
                        FileNames& names) {
  CarriedPaths out;
  out.programFolder = programFolder;
  out.job = job;

  // The folder and the input exist, or the run cannot go anywhere.
  struct Existing {
    std::string* path;
    PathRefusal missing;
  } existing[] = {{&out.programFolder, PathRefusal::NoShortName},
                  {&out.job.input, PathRefusal::InputMissing}};
  for (const Existing& e : existing) {
    if (names.Carries(*e.path)) continue;
    std::string shortPath;
    ShortName found = CarriedShortForm(names, *e.path, &shortPath);
    if (found == ShortName::Missing) return Refuse(e.missing, *e.path);
    if (found == ShortName::None) return Refuse(PathRefusal::NoShortName, *e.path);
    out.shortToReal.emplace_back(shortPath, *e.path);
    *e.path = shortPath;
  }

  // The output is there before the run only when it is the user's file; a
  // new one is made empty, for its short form.
  const std::string& output = job.output;
  if (names.Carries(output)) return out;
  std::string shortPath;
  ShortName found = CarriedShortForm(names, output, &shortPath);
  if (found == ShortName::Missing) {
    if (!names.CreateEmpty(output)) return Refuse(PathRefusal::OutputUnwritable, output);
    out.madeOutput = output;
    found = CarriedShortForm(names, output, &shortPath);
  }
  if (found != ShortName::Found) {
    if (!out.madeOutput.empty()) names.RemoveIfEmpty(output);
    return Refuse(PathRefusal::NoShortName, output);
  }
  out.shortToReal.emplace_back(shortPath, output);
  out.job.output = shortPath;
  return out;
}

std::string RealNames(std::string_view text, const CarriedPaths& paths) {
  // The longest first: a folder's short form begins the short forms of the
  // files inside it.
  std::vector<std::pair<std::string, std::string>> swaps = paths.shortToReal;
  std::sort(swaps.begin(), swaps.end(),
            [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    bool swapped = false;
    for (const auto& swap : swaps) {
      if (!swap.first.empty() && text.compare(at, swap.first.size(), swap.first) == 0) {
        out += swap.second;
        at += swap.first.size();
        swapped = true;
        break;
      }
    }
    if (!swapped) out += text[at++];
  }
  return out;
}

void TidyOutput(const CarriedPaths& paths, FileNames& names) {
  if (!paths.madeOutput.empty()) names.RemoveIfEmpty(paths.madeOutput);
}

FileNames& PassThroughNames() {
  static PassThrough names;
  return names;
}

}  // namespace vorelda
