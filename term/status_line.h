// The two status rows at the bottom of the sysop's screen, and the minute count-down.
#pragma once

#include "term/term_state.h"

namespace quarrigan {

// Clears both screens and draws rows 24 and 25: who is on, the door, the speed, the minutes
// and the sysop keys.
void DrawStatusLine(TermState& t);

// The 60-second tick: one minute less, the minutes field redrawn, the warnings at 3, 2 and
// 1 minutes, and the end of the visit when the time is used up.
void OnMinuteTick(TermState& t);

}  // namespace quarrigan
