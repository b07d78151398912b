/*
 * Filters drop items down to the names flagged as files, keeping their order.
 */
#include "window/drop.h"

namespace vorelda {

std::vector<std::string> DroppedInputs(const std::vector<DropItem>& items) {
  std::vector<std::string> inputs;
  for (const DropItem& item : items) {
    if (item.isFile && !item.name.empty()) inputs.push_back(item.name);
  }
  return inputs;
}

}  // namespace vorelda
