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

// The encoder beside the running program. On POSIX, when there is none
// beside it, the one in ../lib/vorelda from the program's folder (the
// installed layout), else the one on PATH.
EncoderLocation LocateEncoder();

// Whether a file exists, and how many bytes it holds; the file is not opened.
FileFacts ProbeFile(const std::string& path);

}  // namespace vorelda
