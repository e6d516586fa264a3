// The program's arguments: the board's own options for how the caller is connected, and the
// door's command line, leading blanks removed and letters in capitals.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quarrigan {

struct LaunchOptions {
  std::string commandLine;
  // How the caller is connected; a modem on a serial port unless one of these is given.
  std::optional<int> socketDescriptor;        // --socket=N: an inherited connection
  bool standardStreams = false;               // --stdio: the caller on standard input and output
  bool telnet = false;                        // --telnet: the connection speaks telnet
  bool utf8 = false;                          // --utf8: the caller's terminal shows UTF-8
  std::string com1Device = "/dev/ttyS0";      // --com1=PATH
  std::string com2Device = "/dev/ttyS1";      // --com2=PATH
  std::optional<std::string> connectAddress;  // --connect=HOST:PORT: the board's listener
  std::optional<std::string> dropFilePath;    // --dropfile=PATH: this node's drop file
  bool alias = false;                         // --alias: the caller known by the handle
  bool version = false;                       // --version
  bool who = false;                           // --who: list the running visits
  bool watch = false;                         // --watch[=NODE]: attach to a running visit
  std::string watchNode;                      // the NODE of --watch=NODE, empty for any
  bool console = true;                        // --console=off: no console socket
  std::string error;                          // set when an option was not understood
  bool help = false;                          // --help

  // A door game server: the caller came over rlogin, on a connection inetd or systemd accepted.
  bool rlogin = false;                  // --rlogin
  std::string board;                    // --board=TAG: the board whose port it came on
  int minutes = 60;                     // --minutes=N: what the board allows a visit
  std::string serverFolder = ".";       // --server-folder=PATH: holds boards/ and the league
  std::optional<std::string> addBoard;  // --add-board=TAG: make a board's folder, print set-up
};

// Options come first, each starting with "--"; the first other word and everything after it
// is the door's command line.
LaunchOptions ParseLaunchOptions(const std::vector<std::string>& arguments);

// The usage text for --help and for a misunderstood option.
std::string LaunchUsage();

}  // namespace quarrigan
