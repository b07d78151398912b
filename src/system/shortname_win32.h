// Short names on Windows.
#pragma once

#include "system/shortname.h"

namespace vorelda {

// The system's: the ANSI code page decides what a command line carries.
FileNames& Win32FileNames();

}  // namespace vorelda
