// The program's entry into a visit, and the fast exit when the carrier is gone at start-up.
#pragma once

#include "visit/door.h"

namespace quarrigan {

// The door's name and version, on the status row and for --version.
inline constexpr const char* kTitleText = "Quarrigan";
inline constexpr const char* kVersionText = "Version # 1.0";

// Runs the start-up steps in order and hands over to the entry screens; never returns.
[[noreturn]] void StartDoor(Door& d);

// Ends the program when the start-up finds the carrier gone; writes no file.
[[noreturn]] void FastExit(Door& d);

// Raises DTR on the caller's line when it has a modem, leaving the other control lines.
void RaiseDtr(Door& d);

}  // namespace quarrigan
