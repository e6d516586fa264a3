// The sysop's local keyboard.
#pragma once

#include <string>

namespace quarrigan {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // One key without waiting: empty when none is waiting; extended keys give two characters.
  virtual std::string ReadKey() = 0;
};

}  // namespace quarrigan
