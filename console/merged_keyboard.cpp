// Reading two keyboards in turn.
#include "console/merged_keyboard.h"

namespace quarrigan {

std::string MergedKeyboard::ReadKey() {
  std::string key = first_.ReadKey();
  return key.empty() ? second_.ReadKey() : key;
}

bool MergedKeyboard::CanAnswer() const { return first_.CanAnswer() || second_.CanAnswer(); }

}  // namespace quarrigan
