// Files dropped on the main window from the file manager (WM_DROPFILES).
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

namespace vorelda {

// The inputs the drop gives (UTF-8): its items that are files, in order.
// None when it holds no file. The caller still owns the handle and
// finishes it.
std::vector<std::string> DroppedInputs(HDROP drop);

}  // namespace vorelda
