// The banner every visit ends with.
#pragma once

#include <string>

#include "runtime/screen.h"
#include "term/term_state.h"

namespace quarrigan {

// An empty line, "Closing the WILDCAT! Door and Returning to " and the board's name, then
// "Please Wait...", on both sides; both are left in yellow.
void SayGoodbye(TermState& t);

// The closing line alone, on the sysop's screen only: for an end that no longer reaches the
// caller and runs no event point.
void ShowClosingLine(Screen& screen, const std::string& bbsName);

}  // namespace quarrigan
