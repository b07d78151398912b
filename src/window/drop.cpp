#include "window/drop.h"

namespace vorelda {

std::vector<std::string> DroppedInputs(const std::vector<DropItem>& items) {
  std::vector<std::string> inputs;
  for (const DropItem& item : items) {
    if (item.isFile && !item.name.empty()) inputs.push_back(item.name);
  }
  return inputs;
}

std::optional<std::string> DroppedInput(const std::vector<DropItem>& items) {
  std::vector<std::string> inputs = DroppedInputs(items);
  if (inputs.empty()) return std::nullopt;
  return inputs.front();
}

}  // namespace vorelda
