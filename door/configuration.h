// The door's configuration file and the board's door information file, and the settings
// derived from them.
#pragma once

#include "visit/door.h"

namespace quarrigan {

// Reads the eight lines of the configuration file.
void ReadDoorConfig(Door& d);

// Local mode chosen on the command line: the sysop plays, nothing is read from the board.
void SetUpCommandLineLocalMode(Door& d);

// Reads the door information file (unless the connection introduced the caller), takes the
// caller's name and detects the board's local mode.
void ReadCallerInfo(Door& d);

// The port registers, the caller's speed and the locked speed.
void DeriveLineSettings(Door& d);
// The framing, the speed shown, and the opening of the caller's line.
void OpenSerialLine(Door& d);

// The caller's minutes, two less than the board allows.
void ComputeMinutesLeft(Door& d);

}  // namespace quarrigan
