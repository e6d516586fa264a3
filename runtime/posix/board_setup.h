// A door game server's set-up of one board: its folder made from the sample files, its port
// kept in the ports file, and the lines its sysop pastes into systemd or inetd, OpenSSH and
// the board's own software.
#pragma once

#include <cstdio>
#include <string>

namespace quarrigan {

// The text printed for a board once its folder and port are there.
std::string BoardSetupText(const std::string& serverFolder, const std::string& tag, int port);

// Makes serverFolder/boards/TAG from the sample folder (a folder that exists is left as it is),
// gives the board a port unless the ports file has one, and prints the set-up text. The sample
// folder is the installed share/quarrigan/data beside the program's bin/, or data/ of the
// source tree a build runs from. Returns the exit status.
int AddBoard(const std::string& serverFolder, const std::string& tag, std::FILE* out,
             std::FILE* err);

}  // namespace quarrigan
