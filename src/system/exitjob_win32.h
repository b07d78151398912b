// Children that end with this program, however it ends.
#pragma once

#include <windows.h>

namespace vorelda {

// Puts a process into this program's job, whose processes the system ends
// when the program ends: closed, crashed or ended from the Task Manager.
// False when it could not (the process then runs on as before).
bool EndWithThisProgram(HANDLE process);

}  // namespace vorelda
