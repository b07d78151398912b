// The Windows child process with a pipe size of the caller's choosing.
#pragma once

#include <memory>

#include "encoder/child.h"

namespace vorelda {

// What the pipe holds before the encoder's writes wait for the reader.
inline constexpr unsigned long kPipeBytes = 64 * 1024;

// A child whose pipe holds pipeBytes (0: the system's default, 4 KiB).
// NewChild() gives one with kPipeBytes.
std::unique_ptr<Child> NewWin32Child(unsigned long pipeBytes);

}  // namespace vorelda
