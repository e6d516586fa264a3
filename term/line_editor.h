// All input is read a line at a time: echo on both sides, backspace, stacked answers
// separated by ";", the carrier watch and the three-minute no-input limit.
#pragma once

#include "term/term_state.h"

namespace quarrigan {

inline constexpr std::size_t kMaxInputLength = 255;

// Returns the answer in inputText once a line has ended with CR.
void ReadLine(TermState& t);

// "Press [ENTER] to continue..." and a line read.
void PressEnter(TermState& t);

// Blocks until the keyboard (and, when watchSerial, the caller's line) may have input, or
// the next tick is due.
void WaitForInput(TermState& t, bool watchSerial);

}  // namespace quarrigan
