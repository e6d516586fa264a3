// Runs a visit: catches the endings and re-enters the exit path or the error trap.
#pragma once

#include <optional>

#include "runtime/endings.h"
#include "term/exit_reason.h"
#include "visit/door.h"

namespace quarrigan {

// How the visit ends, decided as it goes: the latest exit reason, and the first failure, which
// stays whatever reason comes after it (a caller who hangs up while the trap speaks does not
// turn a failure into a success).
struct Ending {
  ExitReason reason = ExitReason::kFailure;
  std::optional<RuntimeFailure> failure;

  int Status() const { return failure ? 1 : 0; }
};

// Returns the program's exit status.
int RunDoor(Door& d);

}  // namespace quarrigan
