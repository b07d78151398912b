// Children whose run is over but who had not exited when it was closed.
// They are reaped later, so none of them is left behind as a zombie.
#pragma once

#include <sys/types.h>

namespace vorelda {

// Remembers a child that still has to be reaped.
void RememberUnreaped(pid_t pid);

// Reaps every remembered child that has exited, without waiting.
void ReapExited();

// If pid is a remembered child, waits for it to exit and reaps it.
// For a child that has just been sent SIGKILL.
void ReapIfRemembered(pid_t pid);

}  // namespace vorelda
