// What the sysop's function keys do: chat (F7), the caller's record (F2), send back (F10).
#pragma once

#include <array>
#include <string>

#include "term/term_state.h"

namespace quarrigan {

// The values shown on the user record screen, in its row order.
struct UserRecord {
  std::string sysopFirstName;
  std::string playerName;
  std::array<std::string, 10> values;  // security level, location, time entered, password, ...
};

// F7: a two-way chat with the caller until the sysop presses ESC.
void SysopChat(TermState& t);

// F2: the caller's record on the local screen until the sysop presses a key.
void ShowUserRecord(TermState& t, const UserRecord& record);

// F10: tells the caller, and ends the visit with reason 10.
[[noreturn]] void ForceReturn(TermState& t);

}  // namespace quarrigan
