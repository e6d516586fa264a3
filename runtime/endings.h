// The three ways control leaves whatever is running. Only the driver catches them.
#pragma once

namespace quarrigan {

// A file or device operation failed; carries the classic run-time error number.
struct RuntimeFailure {
  int number;
};

// The visit ends: the exit reason has been set, the exit path starts again from its first step.
struct DoorExit {};

// The program ends with this exit status.
struct ProgramEnd {
  int status;
};

}  // namespace quarrigan
