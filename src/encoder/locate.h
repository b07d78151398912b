// Where the encoder is, and what became of the output file.
#pragma once

#include <cstdint>
#include <string>

namespace vorelda {

struct EncoderLocation {
  std::string programFolder;  // the folder of the running program
  std::string encoderPath;    // the encoder to exec (POSIX form)
  std::string imageName;      // the encoder's process name, for KillProc
};

enum class FileState { Missing, Empty, HasData };

struct FileFacts {
  FileState state = FileState::Missing;
  uint64_t bytes = 0;
};

// The encoder of the running program: LocateEncoderFor its folder.
EncoderLocation LocateEncoder();

// The encoder of a program in `programFolder`. On Windows the one beside it.
// On POSIX the package's own in ../lib/vorelda first (an installed program's
// folder is the system's bin, which may hold another mencoder), then one
// beside it (a build tree, an unpacked folder), else the one on PATH.
EncoderLocation LocateEncoderFor(const std::string& programFolder);

// Whether a file exists, and how many bytes it holds; the file is not opened.
FileFacts ProbeFile(const std::string& path);

}  // namespace vorelda
