// The error trap: a failed file or device operation is reported, logged, and ends the visit.
#pragma once

#include <string>

#include "runtime/endings.h"
#include "visit/door.h"

namespace quarrigan {

[[noreturn]] void OnRuntimeError(Door& d, const RuntimeFailure& failure);

// Appends the trapped failure's entry to the error log, once, if it is still to be written:
// the classic line, then the failure's detail for the sysop, in one append.
void WriteErrorLog(Door& d);

// "Quarrigan ERROR 53 on 12-22-2026 at 14:30:05", CR LF, then the detail indented by two blanks,
// CR LF.
std::string ErrorLogEntry(const Door& d, const RuntimeFailure& failure);

}  // namespace quarrigan
