// The error trap: a failed file or device operation is reported, logged, and ends the visit.
#pragma once

#include "runtime/endings.h"
#include "visit/door.h"

namespace quarrigan {

[[noreturn]] void OnRuntimeError(Door& d, const RuntimeFailure& failure);

// Appends the trapped failure's line to the error log, once, if it is still to be written.
void WriteErrorLog(Door& d);

}  // namespace quarrigan
