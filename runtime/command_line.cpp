// Program arguments.
#include "runtime/command_line.h"

#include <charconv>

#include "runtime/text.h"

namespace quarrigan {

namespace {

bool TakeValue(const std::string& argument, const std::string& name, std::string& value) {
  const std::string prefix = name + "=";
  if (argument.rfind(prefix, 0) != 0) return false;
  value = argument.substr(prefix.size());
  return true;
}

std::optional<int> ParseDescriptor(const std::string& text) {
  int value = -1;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

}  // namespace

LaunchOptions ParseLaunchOptions(const std::vector<std::string>& arguments) {
  LaunchOptions options;
  std::size_t index = 0;
  for (; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    if (argument.rfind("--", 0) != 0) break;
    std::string value;
    if (argument == "--stdio") {
      options.standardStreams = true;
    } else if (argument == "--telnet") {
      options.telnet = true;
    } else if (argument == "--utf8") {
      options.utf8 = true;
    } else if (argument == "--help") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "--alias") {
      options.alias = true;
    } else if (argument == "--who") {
      options.who = true;
    } else if (argument == "--watch") {
      options.watch = true;
    } else if (TakeValue(argument, "--watch", value)) {
      options.watch = true;
      options.watchNode = value;
    } else if (argument == "--console=off") {
      options.console = false;
    } else if (TakeValue(argument, "--connect", value)) {
      options.connectAddress = value;
    } else if (TakeValue(argument, "--dropfile", value)) {
      options.dropFilePath = value;
    } else if (TakeValue(argument, "--socket", value)) {
      options.socketDescriptor = ParseDescriptor(value);
      if (!options.socketDescriptor) options.error = "bad descriptor in " + argument;
    } else if (argument == "--rlogin") {
      options.rlogin = true;
    } else if (TakeValue(argument, "--board", value)) {
      options.board = value;
    } else if (TakeValue(argument, "--minutes", value)) {
      const std::optional<int> minutes = ParseDescriptor(value);
      if (!minutes || *minutes < 1 || *minutes > 999) {
        options.error = "minutes must be 1 to 999 in " + argument;
      } else {
        options.minutes = *minutes;
      }
    } else if (TakeValue(argument, "--server-folder", value)) {
      options.serverFolder = value;
    } else if (TakeValue(argument, "--add-board", value)) {
      options.addBoard = value;
    } else if (TakeValue(argument, "--com1", value)) {
      options.com1Device = value;
    } else if (TakeValue(argument, "--com2", value)) {
      options.com2Device = value;
    } else {
      options.error = "unknown option " + argument;
    }
  }
  std::string words;
  for (; index < arguments.size(); ++index) {
    if (!words.empty()) words += ' ';
    words += arguments[index];
  }
  options.commandLine = Capitals(TrimLeft(words));
  return options;
}

std::string LaunchUsage() {
  return "usage: quarrigan [OPTION]... WORDS...\n"
         "  WORDS: LOCAL for the sysop to play on this console; any other words for\n"
         "  a caller from the board, whose drop file the door reads.\n"
         "\n"
         "How the caller is connected (a modem on COM1 or COM2, unless one of these\n"
         "is given or a DOOR32.SYS drop file hands over a socket):\n"
         "  --socket=N           the inherited socket descriptor N\n"
         "  --stdio              standard input and output (no local screen then)\n"
         "  --connect=HOST:PORT  the board's listener for this call, e.g. 127.0.0.1:5000\n"
         "  --telnet             the connection is raw telnet, for the door to answer\n"
         "  --utf8               the caller's terminal shows UTF-8, not code page 437\n"
         "  --com1=PATH          the device of COM1 (/dev/ttyS0 unless given)\n"
         "  --com2=PATH          the device of COM2 (/dev/ttyS1 unless given)\n"
         "The caller:\n"
         "  --dropfile=PATH      this node's drop file, in place of line 4 of Quarr.Cfg;\n"
         "                       DOOR.SYS, DOOR32.SYS by name, any other CALLINFO\n"
         "  --alias              the caller by the handle (DOOR32.SYS line 7,\n"
         "                       DOOR.SYS line 36)\n"
         "A door game server, for callers of other boards over rlogin:\n"
         "  --rlogin             the connection (standard input, or --socket=N) is\n"
         "                       rlogin; the start-up names the caller, no drop file\n"
         "  --board=TAG          the board this port serves; the caller plays in\n"
         "                       boards/TAG/ under the server's folder\n"
         "  --minutes=N          the minutes a visit is allowed (60 unless given)\n"
         "  --server-folder=PATH the server's folder (the current one unless given)\n"
         "  --add-board=TAG      make boards/TAG/ from the sample files and print its\n"
         "                       port and the lines to set it up\n"
         "The sysop:\n"
         "  --who                list the visits running now\n"
         "  --watch[=NODE]       watch a running visit, or the one on node NODE\n"
         "  --console=off        this visit opens no console for --who and --watch\n"
         "  --version            print the name and version\n"
         "  --help               print this text\n"
         "\n"
         "One example for each kind of board, started in the door's folder:\n"
         "  a modem board writing CALLINFO.BBS where Quarr.Cfg says:\n"
         "    quarrigan --com1=/dev/ttyUSB0 DOOR\n"
         "  a board that hands its doors the caller's raw telnet socket:\n"
         "    quarrigan --socket=5 --telnet --dropfile=/bbs/node1/DOOR.SYS DOOR\n"
         "  a board that runs its doors on standard input and output:\n"
         "    quarrigan --stdio --dropfile=/bbs/node1/DOOR.SYS DOOR\n"
         "  a board that writes DOOR32.SYS with the socket's handle:\n"
         "    quarrigan --telnet --dropfile=/bbs/node1/DOOR32.SYS DOOR\n"
         "  a board that listens for the door on a port of its own:\n"
         "    quarrigan --connect=127.0.0.1:5000 --dropfile=/bbs/node1/DOOR32.SYS DOOR\n"
         "  a door game server's port for board TEST (inetd or systemd accepts):\n"
         "    quarrigan --rlogin --board=TEST --server-folder=/var/lib/quarrigan\n"
         "  the sysop alone at the console:\n"
         "    quarrigan LOCAL\n";
}

}  // namespace quarrigan
