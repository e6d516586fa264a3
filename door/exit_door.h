// The one way out of a visit, and the activity log.
#pragma once

#include <string>

#include "visit/door.h"

namespace quarrigan {

// Saves what the exit reason asks to save, says goodbye, logs, raises DTR and closes the line.
// Returns when the program is to end; a new ending while it runs throws as anywhere else.
void ExitDoor(Door& d);

// The IN line of the activity log.
void WriteEntryLog(Door& d);
// The OUT line of the activity log, when the log is switched on.
void WriteExitLog(Door& d);

// The OUT line's reason text for the current exit reason.
std::string ExitReasonText(const Door& d);

}  // namespace quarrigan
