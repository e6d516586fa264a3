// Two keyboards as one: the sysop's own keys first, then those of a second source (a console
// program attached to the visit).
#pragma once

#include <string>

#include "runtime/keyboard.h"

namespace quarrigan {

class MergedKeyboard : public Keyboard {
 public:
  MergedKeyboard(Keyboard& first, Keyboard& second) : first_(first), second_(second) {}
  std::string ReadKey() override;
  bool CanAnswer() const override;

 private:
  Keyboard& first_;
  Keyboard& second_;
};

}  // namespace quarrigan
