// Blocks until the keyboard or the caller's line has input, or until a deadline.
#pragma once

#include <optional>

#include "runtime/clock.h"

namespace quarrigan {

class InputWait {
 public:
  virtual ~InputWait() = default;
  // Returns when input may be waiting or the deadline (monotonic) has come; no deadline
  // means wait for input alone. The caller's line is watched only when watchSerial is set,
  // so that a wait for the sysop's key is not woken again and again by the caller's typing.
  virtual void WaitForInput(std::optional<Millis> deadline, bool watchSerial) = 0;
};

}  // namespace quarrigan
