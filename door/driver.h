// Runs a visit: catches the endings and re-enters the exit path or the error trap.
#pragma once

#include "visit/door.h"

namespace quarrigan {

// Returns the program's exit status.
int RunDoor(Door& d);

}  // namespace quarrigan
