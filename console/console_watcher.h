// The sysop's console programs: --watch draws a running visit on the sysop's terminal and
// passes the keys; --who lists the running visits.
#pragma once

#include <cstdio>
#include <string>

namespace quarrigan {

// Ctrl-]: leaves the visit running and gives the terminal back.
inline constexpr char kDetachKey = 0x1D;

// --who: one line per running visit in the folder. Returns the program's exit status.
int RunWho(const std::string& folder, std::FILE* out);

// --watch[=NODE]: attaches the terminal on standard input and output to a visit. Returns the
// program's exit status.
int RunWatch(const std::string& folder, const std::string& node);

}  // namespace quarrigan
