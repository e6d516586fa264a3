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
  bool charsetProbe = false;                  // --charset=auto: the terminal is asked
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
  std::optional<std::string> tracePath;       // --trace=FILE: the set-up's decisions traced
  std::string error;                          // set when an option was not understood
  bool help = false;                          // --help

  // A door game server: the caller came over rlogin, on a connection inetd or systemd accepted.
  bool rlogin = false;                  // --rlogin
  std::string board;                    // --board=TAG: the board whose port it came on
  int minutes = 60;                     // --minutes=N: what the board allows a visit
  std::string serverFolder = ".";       // --server-folder=PATH: holds boards/ and the league
  std::optional<std::string> addBoard;  // --add-board=TAG: make a board's folder, print set-up
  // The switches other doors take (-N, -T); the others set the fields above.
  std::optional<std::string> node;         // -N N: the node where the drop file names none
  std::optional<std::string> minutesLeft;  // -T MINUTES: in place of the drop file's minutes

  // A connection named here is the board's last word on how the caller is connected, over
  // anything the drop file says.
  bool NamesConnection() const {
    return socketDescriptor.has_value() || standardStreams || connectAddress.has_value();
  }

  // The sysop's tools on a door folder; none of them starts a visit.
  std::optional<std::string> scoresFormat;  // --scores[=text|ansi|json|html]: print the table
  bool allPlayers = false;                  // --all: every player, not the Top 10
  bool league = false;                      // --league: the door game server's league
  bool check = false;                       // --check: what a visit would find wrong
  std::optional<std::string> removePlayer;  // --remove-player=NAME
  bool newMonth = false;                    // --new-month: crown the leader, start afresh
};

// Options come first: the door's own, each starting with "--", and the single-dash (or slash)
// switches that sysops know from other doors, in any case, each value the next word or after
// "=" (-N 2, /N=2, -DROPFILE PATH). The first other word and everything after it is the door's
// command line. A command line of switches alone is a caller's (LOCAL with -L).
LaunchOptions ParseLaunchOptions(const std::vector<std::string>& arguments);

// The usage text for --help and for a misunderstood option.
std::string LaunchUsage();

}  // namespace quarrigan
