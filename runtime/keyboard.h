// The sysop's local keyboard.
#pragma once

#include <string>

namespace quarrigan {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // One key without waiting: empty when none is waiting; extended keys give two characters.
  virtual std::string ReadKey() = 0;
  // Whether a key can still come from here: not from a keyboard that is not there (a door
  // without a terminal, a console without a watcher) or has gone away.
  virtual bool CanAnswer() const { return true; }
};

}  // namespace quarrigan
