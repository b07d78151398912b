// Files dropped on the main window from the file manager (WM_DROPFILES).
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <optional>
#include <string>

namespace vorelda {

// The input the drop sets (UTF-8): its first item that is a file. None
// when it holds no file. The caller still owns the handle and finishes it.
std::optional<std::string> DroppedInput(HDROP drop);

}  // namespace vorelda
