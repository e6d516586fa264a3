// The error trap: a failed file or device operation is reported, logged, and ends the visit.
#pragma once

#include "door/door.h"

namespace quarrigan {

[[noreturn]] void OnRuntimeError(Door& d, int number);

}  // namespace quarrigan
