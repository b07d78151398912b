// What a drop from the file manager gives the main window.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vorelda {

// One dropped item: its name, and whether that names a file here (not a
// folder, nothing missing, nothing remote).
struct DropItem {
  std::string name;
  bool isFile = false;
};

// The input a drop sets, as Browse sets a chosen file: the first file among
// the items. None when the drop holds no file; the window then keeps its
// fields.
std::optional<std::string> DroppedInput(const std::vector<DropItem>& items);

}  // namespace vorelda
