// Program arguments.
#include "runtime/command_line.h"

#include <charconv>
#include <string_view>

#include "runtime/text.h"

namespace quarrigan {

namespace {

// Turns the argument vector into a LaunchOptions in one pass from left to right. Words with one
// dash or a slash go to TakeSwitch, which may also consume the next word; words with "--" are
// matched in one long chain, with TakeValue splitting the "name=value" forms. The first word of
// neither kind ends the options, and the rest is joined into the command line. Problems are
// reported through options.error, not by exceptions, so a caller has to look at that field before
// using the others.
bool TakeValue(const std::string& argument, const std::string& name, std::string& value) {
  const std::string prefix = name + "=";
  if (argument.rfind(prefix, 0) != 0) return false;
  // The value may be empty: "--board=" matches and gives "". An option that needs text checks for
  // that itself.
  value = argument.substr(prefix.size());
  return true;
}

// Reads a decimal number of zero or more, for descriptors and for --minutes. The whole text has to
// be used up, so "5x" fails; "-1" is read as a number and then refused by the sign check; an empty
// text or one too large for an int comes back as an error from from_chars.
std::optional<int> ParseDescriptor(const std::string& text) {
  int value = -1;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// A node or a count of minutes: digits only, leading zeros dropped, so that "-N 02" is the
// node a drop file calls 2.
std::optional<std::string> WholeNumberText(const std::string& text) {
  constexpr std::size_t kMostDigits = 9;  // fits the door's 32-bit numbers
  if (text.empty() || text.size() > kMostDigits) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // "007" has its first other digit at index 2 and gives "7"; "000" has none and gives "0", not an
  // empty text.
  const std::size_t first = text.find_first_not_of('0');
  return first == std::string::npos ? "0" : text.substr(first);
}

// The short and long spellings of a switch share one value, so the code after the lookup handles
// both alike.
enum class Switch { kDropFile, kNode, kSocket, kTimeLeft, kLocal, kHelp, kUnknown };

// The switches as other doors name them, short and long.
Switch SwitchNamed(const std::string& name) {
  // The names are in capitals and matched whole: the caller has to capitalize first, and "N2" is
  // not N with the value 2 but an unknown name.
  static constexpr struct {
    std::string_view name;
    Switch which;
  } kSwitches[] = {
      {"D", Switch::kDropFile}, {"DROPFILE", Switch::kDropFile},
      {"N", Switch::kNode},     {"NODE", Switch::kNode},
      {"S", Switch::kSocket},   {"SOCKET", Switch::kSocket},
      {"T", Switch::kTimeLeft}, {"TIMELEFT", Switch::kTimeLeft},
      {"L", Switch::kLocal},    {"LOCAL", Switch::kLocal},
      {"H", Switch::kHelp},     {"?", Switch::kHelp},
      {"HELP", Switch::kHelp},
  };
  for (const auto& entry : kSwitches) {
    if (entry.name == name) return entry.which;
  }
  return Switch::kUnknown;
}

// A single dash, or a slash as DOS doors write it; "--" starts the door's own options.
bool IsSwitch(const std::string& argument) {
  if (argument.empty()) return false;
  // A lone "-" counts as a switch and is then refused as unknown. So is a path such as
  // "/bbs/node1" where an option could stand; a path is accepted as a switch's value or after the
  // first plain word.
  return argument.front() == '/' || (argument.front() == '-' && argument.rfind("--", 0) != 0);
}

// Takes the switch at arguments[index] and its value, moving index past a value in the next
// word. Returns false with options.error set when it is not understood.
bool TakeSwitch(const std::vector<std::string>& arguments, std::size_t& index,
                LaunchOptions& options, bool& local, std::string& written) {
  // This reference stays on the switch itself when index moves on to the value, so the messages
  // below quote the switch as it was typed.
  const std::string& argument = arguments[index];
  const std::size_t equals = argument.find('=');
  // Cuts the name out between the first character and the "=". In "-DROPFILE=x" the "=" is at 9,
  // so 8 characters are taken; without "=" the count is npos and the rest of the word is the name.
  // The argument must not be empty, which IsSwitch has made sure of.
  const Switch which =
      SwitchNamed(Capitals(argument.substr(1, equals == std::string::npos ? equals : equals - 1)));
  if (which == Switch::kUnknown) {
    options.error = "unknown switch " + argument;
    return false;
  }
  // Collects the switches with single blanks between them, in the order and spelling given.
  // ParseLaunchOptions uses the text only when no plain words follow.
  if (!written.empty()) written += ' ';
  written += argument;
  if (which == Switch::kLocal || which == Switch::kHelp) {
    // Even an empty value is refused here: "-L=" has an "=" and fails just as "-L=1" does.
    if (equals != std::string::npos) {
      options.error = "the switch " + argument + " takes no value";
      return false;
    }
    if (which == Switch::kLocal) local = true;
    if (which == Switch::kHelp) options.help = true;
    return true;
  }
  std::string value;
  // A value after "=" wins, even an empty one: "-N=" does not reach for the next word but fails
  // below.
  if (equals != std::string::npos) {
    value = argument.substr(equals + 1);
  } else if (index + 1 < arguments.size()) {
    // The next word is taken whatever it starts with, so in "-N -1" the "-1" becomes the value and
    // is refused as a node, not looked up as a switch. Moving index here keeps the caller's loop
    // from reading the value again.
    value = arguments[++index];
    written += ' ' + value;
  }
  if (value.empty()) {
    options.error = "the switch " + argument + " needs a value";
    return false;
  }
  switch (which) {
    case Switch::kDropFile:
      options.dropFilePath = value;
      return true;
    case Switch::kNode:
      // The node is kept as text with its leading zeros gone: "007" is stored as "7". On failure
      // the field is left empty, and the false result stops the parsing.
      options.node = WholeNumberText(value);
      if (!options.node) options.error = "bad node \"" + value + "\" after " + argument;
      return options.node.has_value();
    case Switch::kSocket:
      options.socketDescriptor = ParseDescriptor(value);
      if (!options.socketDescriptor) {
        options.error = "bad descriptor \"" + value + "\" after " + argument;
      }
      return options.socketDescriptor.has_value();
    case Switch::kTimeLeft:
      options.minutesLeft = WholeNumberText(value);
      if (!options.minutesLeft) options.error = "bad minutes \"" + value + "\" after " + argument;
      return options.minutesLeft.has_value();
    // Not reached: kLocal, kHelp and kUnknown have returned above.
    default:
      return true;
  }
}

}  // namespace

// The two kinds of option fail differently. A refused switch returns at once, with the command
// line still empty. A refused "--" option records its error and the loop goes on, so a later error
// replaces an earlier one and the command line is still filled in.
LaunchOptions ParseLaunchOptions(const std::vector<std::string>& arguments) {
  LaunchOptions options;
  bool local = false;
  std::string switches;  // the switches as written, for a command line of switches alone
  // Declared outside the loop because the loop that joins the words goes on from where this one
  // stops.
  std::size_t index = 0;
  for (; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    if (IsSwitch(argument)) {
      if (!TakeSwitch(arguments, index, options, local, switches)) return options;
      continue;
    }
    // The first plain word stays unconsumed for the joining loop below. An empty argument is a
    // plain word too and also ends the options.
    if (argument.rfind("--", 0) != 0) break;
    std::string value;
    if (argument == "--stdio") {
      options.standardStreams = true;
    } else if (argument == "--telnet") {
      options.telnet = true;
    } else if (argument == "--utf8" || argument == "--charset=utf8") {
      options.utf8 = true;
      options.charsetProbe = false;
    } else if (argument == "--charset=cp437") {
      options.utf8 = false;
      options.charsetProbe = false;
    } else if (argument == "--charset=auto") {
      options.utf8 = false;
      options.charsetProbe = true;
    } else if (TakeValue(argument, "--charset", value)) {
      options.error = "--charset takes auto, cp437 or utf8, not " + value;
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
      // "--watch=" ends up the same as the bare "--watch": watch is set and the node is empty,
      // which means any visit.
      options.watch = true;
      options.watchNode = value;
    } else if (argument == "--console=off") {
      options.console = false;
    } else if (TakeValue(argument, "--connect", value)) {
      options.connectAddress = value;
    } else if (TakeValue(argument, "--dropfile", value)) {
      options.dropFilePath = value;
    } else if (TakeValue(argument, "--trace", value)) {
      options.tracePath = value;
      if (value.empty()) options.error = "--trace needs a file";
    } else if (TakeValue(argument, "--socket", value)) {
      options.socketDescriptor = ParseDescriptor(value);
      if (!options.socketDescriptor) options.error = "bad descriptor in " + argument;
    } else if (argument == "--rlogin") {
      options.rlogin = true;
    } else if (TakeValue(argument, "--board", value)) {
      options.board = value;
    } else if (TakeValue(argument, "--minutes", value)) {
      // ParseDescriptor serves here as a plain number reader: "030" gives 30. When the value is
      // refused, minutes keeps its default of 60 beside the error.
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
    } else if (argument == "--scores") {
      options.scoresFormat = "text";
    } else if (TakeValue(argument, "--scores", value)) {
      // The format is stored before it is checked, so after a refused one the field holds the bad
      // name and error tells of it.
      options.scoresFormat = value;
      if (value != "text" && value != "ansi" && value != "json" && value != "html") {
        options.error = "--scores takes text, ansi, json or html, not " + value;
      }
    } else if (argument == "--all") {
      options.allPlayers = true;
    } else if (argument == "--league") {
      options.league = true;
    } else if (argument == "--check") {
      options.check = true;
    } else if (TakeValue(argument, "--remove-player", value)) {
      options.removePlayer = value;
      // A name of blanks alone is refused like an empty one. The stored name keeps its leading
      // blanks, since only the check trims.
      if (TrimLeft(value).empty()) options.error = "--remove-player needs a name";
    } else if (argument == "--new-month") {
      options.newMonth = true;
    } else if (TakeValue(argument, "--com1", value)) {
      options.com1Device = value;
    } else if (TakeValue(argument, "--com2", value)) {
      options.com2Device = value;
    } else {
      options.error = "unknown option " + argument;
    }
  }
  // Checked after the loop because "--all" may stand before "--scores". The test for an empty
  // error keeps a more exact message from being overwritten.
  if ((options.allPlayers || options.league) && !options.scoresFormat && options.error.empty()) {
    options.error = "--all and --league go with --scores";
  }
  // With "--all --league" and no "--scores" the message above has been set and stands.
  if (options.allPlayers && options.league && options.error.empty()) {
    options.error = "the league is a Top 10: --all goes with a board's own --scores";
  }
  std::string words;
  for (; index < arguments.size(); ++index) {
    if (!words.empty()) words += ' ';
    words += arguments[index];
  }
  // The words are joined first and trimmed after, so blanks at the start of the first word go and
  // those inside or at the end stay: "  Local" and "now" give "LOCAL NOW".
  options.commandLine = Capitals(TrimLeft(words));
  // -L outranks the words: "/local door" gives "LOCAL", and "door" is dropped.
  if (local) {
    options.commandLine = "LOCAL";
  } else if (options.commandLine.empty()) {
    // Other doors are started with their switches alone; the drop file then names the caller.
    options.commandLine = Capitals(switches);
  }
  return options;
}

// The tests read this text. They look for the options in their exact spelling, and they take a
// line with four blanks and the program's name as an example, split it at single blanks and parse
// it, so an example has to stay on one line in that shape.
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
         "  --charset=auto|cp437|utf8\n"
         "                       the caller's terminal shows code page 437 (the\n"
         "                       default) or UTF-8; auto asks the terminal at start\n"
         "  --utf8               as --charset=utf8\n"
         "  --com1=PATH          the device of COM1 (/dev/ttyS0 unless given)\n"
         "  --com2=PATH          the device of COM2 (/dev/ttyS1 unless given)\n"
         "The caller:\n"
         "  --dropfile=PATH      this node's drop file, in place of line 4 of Quarr.Cfg;\n"
         "                       DOOR.SYS, DOOR32.SYS, DORINFOn.DEF, CHAIN.TXT by\n"
         "                       name, any other CALLINFO\n"
         "  --alias              the caller by the handle (DOOR32.SYS line 7,\n"
         "                       DOOR.SYS line 36, CHAIN.TXT line 2)\n"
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
         "  --trace=FILE         append to FILE a line for each decision of the set-up\n"
         "                       (drop file, connection, telnet, carrier, locks, ending)\n"
         "  --version            print the name and version\n"
         "  --help               print this text\n"
         "The sysop's tools, run in the door's folder (no visit starts):\n"
         "  --scores[=FORMAT]    print the month's Top 10 from Quarr.dat as text (the\n"
         "                       plain bulletin), ansi (the ANSI bulletin), json or html\n"
         "  --all                with --scores: every player, not only the Top 10\n"
         "  --league             with --scores: the league of the door game server in\n"
         "                       --server-folder, not this folder's table\n"
         "  --check              read what a visit reads, print what is wrong and what\n"
         "                       to do; status 0 when a visit would start (with\n"
         "                       --dropfile or LOCAL as the visit would be started)\n"
         "  --remove-player=NAME take the player (any case) out of Quarr.dat and the\n"
         "                       bulletins\n"
         "  --new-month          crown the month's leader and start an empty table, as\n"
         "                       the first visit of a month does\n"
         "\n"
         "Switches as other doors take them, in any case, with - or /; the value is the\n"
         "next word or follows = (-N 2, /n=2):\n"
         "  -D, -DROPFILE PATH   this node's drop file, as --dropfile=PATH\n"
         "  -N, -NODE N          this node's number, where the drop file names none\n"
         "  -S, -SOCKET N        the inherited socket descriptor N, as --socket=N\n"
         "  -T, -TIMELEFT MIN    the caller's minutes, in place of the drop file's\n"
         "  -L, -LOCAL           the sysop plays on this console, as the word LOCAL\n"
         "  -H, -?, -HELP        print this text\n"
         "Switches without words are a caller's command line. Any other word that\n"
         "starts with - or / is refused, with exit status 2.\n"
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
         "  a board that starts its doors with the switches other doors take:\n"
         "    quarrigan -D /bbs/node2/DOOR.SYS -N 2\n"
         "  the sysop alone at the console:\n"
         "    quarrigan LOCAL\n";
}

}  // namespace quarrigan
