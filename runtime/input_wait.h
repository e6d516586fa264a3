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
  // Every wait also returns once the caller's carrier is gone or the board asks the door to
  // end, and at once from then on.
  virtual void WaitForInput(std::optional<Millis> deadline, bool watchSerial) = 0;
  // Sends what has been gathered for the caller and drawn for the sysop now, as every wait
  // does first: an echo need not wait for the rest of the pass to the next wait.
  virtual void SendOutput() {}
  // The board has asked the door to end (a hang-up or terminate signal), in every mode: the
  // visit ends as on a lost carrier, with the result saved.
  virtual bool EndRequested() const { return false; }
};

}  // namespace quarrigan
