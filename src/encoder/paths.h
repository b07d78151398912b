// The paths of one run as the encoder's command line carries them: as they
// are, or by their short forms where the system cannot pass them whole.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "encoder/cmdline.h"
#include "system/shortname.h"

namespace vorelda {

enum class PathRefusal {
  None,
  NoShortName,       // a name the command line cannot carry, and no short form for it
  InputMissing,      // such a name for an input that is not there
  OutputUnwritable,  // such a name for an output that cannot be made
};

struct CarriedPaths {
  PathRefusal refusal = PathRefusal::None;
  std::string refused;        // the real path that could not be carried
  std::string programFolder;  // as the command line carries them
  EncoderJob job;
  std::vector<std::pair<std::string, std::string>> shortToReal;
  std::string madeOutput;     // the output, when it was made empty here for its short form
};

// Maps the program folder, the input and the output in that order. Only
// the output may be made, empty, to get its short form; on a refusal
// nothing is left behind.
CarriedPaths CarryPaths(const std::string& programFolder, const EncoderJob& job,
                        FileNames& names);

// The text with every short form put back as the real name, for a person
// to read.
std::string RealNames(std::string_view text, const CarriedPaths& paths);

// Once the run is over: removes the output made for its short form if the
// encoder left it empty.
void TidyOutput(const CarriedPaths& paths, FileNames& names);

// Names that every path passes as it is: POSIX exec takes any bytes.
FileNames& PassThroughNames();

}  // namespace vorelda
