// What a drop from the file manager gives the main window.
#pragma once

#include <string>
#include <vector>

namespace vorelda {

// One dropped item: its name, and whether that names a file here (not a
// folder, nothing missing, nothing remote).
struct DropItem {
  std::string name;
  bool isFile = false;
};

// The inputs a drop gives: every file among the items, in order; folders,
// missing and remote names are left out. None when the drop holds no file;
// the window then keeps its fields.
std::vector<std::string> DroppedInputs(const std::vector<DropItem>& items);

}  // namespace vorelda
