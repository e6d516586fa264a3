// The three ways control leaves whatever is running. Only the driver catches them.
#pragma once

#include <string>

namespace quarrigan {

// A file or device operation failed; carries the classic run-time error number, and for the
// sysop what failed: "Quarr.dat: open: No such file or directory" (empty when unknown).
struct RuntimeFailure {
  int number;
  std::string detail{};
};

// The visit ends: the exit reason has been set, the exit path starts again from its first step.
struct DoorExit {};

// The program ends with this exit status.
struct ProgramEnd {
  int status;
};

}  // namespace quarrigan
