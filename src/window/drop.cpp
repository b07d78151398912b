#include "window/drop.h"

namespace vorelda {

std::optional<std::string> DroppedInput(const std::vector<DropItem>& items) {
  for (const DropItem& item : items) {
    if (item.isFile && !item.name.empty()) return item.name;
  }
  return std::nullopt;
}

}  // namespace vorelda
