// Program arguments.
#include "runtime/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace quarrigan {
namespace {

// Feeds argument vectors to ParseLaunchOptions and compares the fields it fills, mostly from
// tables whose rows hold the arguments and the expected result. The cases cover the "--" options,
// the switches with their values in the same or the next word, the refusals and the command line
// left over. The last part reads the usage text itself, so the help and the parser are checked
// against each other.
TEST(LaunchOptions, CommandLineIsTrimmedAndInCapitals) {
  struct Case {
    std::vector<std::string> arguments;
    std::string commandLine;
  };
  // An argument of blanks alone is a plain word but trims to nothing. In the last row "--telnet"
  // comes after the first word, so it is text of the command line and not an option.
  const std::vector<Case> cases = {
      {{}, ""},
      {{"   "}, ""},
      {{"local"}, "LOCAL"},
      {{"  Local", "now"}, "LOCAL NOW"},
      {{"--telnet", "1"}, "1"},
      {{"door", "--telnet"}, "DOOR --TELNET"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseLaunchOptions(c.arguments).commandLine, c.commandLine);
  }
}

TEST(LaunchOptions, ConnectionOptions) {
  LaunchOptions options = ParseLaunchOptions(
      {"--socket=5", "--telnet", "--utf8", "--com1=/dev/ttyUSB0", "--com2=/dev/ttyUSB1", "x"});
  // Comparing the optional with a number also covers the empty case: without a value it is unequal
  // to 5, and the test fails without reading it.
  EXPECT_EQ(options.socketDescriptor, 5);
  EXPECT_TRUE(options.telnet);
  EXPECT_TRUE(options.utf8);
  EXPECT_FALSE(options.standardStreams);
  EXPECT_EQ(options.com1Device, "/dev/ttyUSB0");
  EXPECT_EQ(options.com2Device, "/dev/ttyUSB1");
  EXPECT_EQ(options.error, "");

  // One row for each way to choose the terminal's character set, with the two flags expected
  // together, because a choice has to clear the other flag as well as set its own.
  const struct {
    std::vector<std::string> arguments;
    bool utf8, probe;
    bool refused;
  } charsets[] = {
      {{"--charset=utf8", "1"}, true, false, false},
      {{"--charset=cp437", "1"}, false, false, false},
      {{"--charset=auto", "1"}, false, true, false},
      {{"1"}, false, false, false},
      // The last one given counts.
      {{"--charset=auto", "--utf8", "1"}, true, false, false},
      {{"--utf8", "--charset=auto", "1"}, false, true, false},
      {{"--charset=latin1", "1"}, false, false, true},
      {{"--charset=", "1"}, false, false, true},
  };
  for (const auto& c : charsets) {
    // The refused rows expect both flags false: a bad value sets the error and leaves the defaults
    // alone.
    const LaunchOptions parsed = ParseLaunchOptions(c.arguments);
    EXPECT_EQ(parsed.utf8, c.utf8) << c.arguments[0];
    EXPECT_EQ(parsed.charsetProbe, c.probe) << c.arguments[0];
    EXPECT_EQ(!parsed.error.empty(), c.refused) << c.arguments[0];
  }

  EXPECT_TRUE(ParseLaunchOptions({"--stdio", "x"}).standardStreams);
  EXPECT_NE(ParseLaunchOptions({"--socket=x", "1"}).error, "");
  // "-1" reads as a number, so this case reaches the sign check, where "x" above fails in the
  // reading.
  EXPECT_NE(ParseLaunchOptions({"--socket=-1", "1"}).error, "");
  EXPECT_NE(ParseLaunchOptions({"--fast", "1"}).error, "");
}

TEST(LaunchOptions, DropFileCallerAndSysopOptions) {
  // "--watch=3" has to set both the flag and the node. The path and the address keep their case
  // while the word "door" is capitalized.
  LaunchOptions options =
      ParseLaunchOptions({"--dropfile=node2/DOOR32.SYS", "--alias", "--connect=127.0.0.1:5000",
                          "--console=off", "--watch=3", "door"});
  EXPECT_EQ(options.dropFilePath, "node2/DOOR32.SYS");
  EXPECT_TRUE(options.alias);
  EXPECT_EQ(options.connectAddress, "127.0.0.1:5000");
  EXPECT_FALSE(options.console);
  EXPECT_TRUE(options.watch);
  EXPECT_EQ(options.watchNode, "3");
  EXPECT_EQ(options.commandLine, "DOOR");
  EXPECT_EQ(options.error, "");

  // The defaults, with one plain word and no options. The console is on unless it is turned off.
  const LaunchOptions plain = ParseLaunchOptions({"1"});
  EXPECT_FALSE(plain.dropFilePath);
  EXPECT_FALSE(plain.alias);
  EXPECT_TRUE(plain.console);
  EXPECT_TRUE(ParseLaunchOptions({"--version"}).version);
  EXPECT_TRUE(ParseLaunchOptions({"--who"}).who);
  // The bare form leaves the node empty, which stands for any visit.
  EXPECT_EQ(ParseLaunchOptions({"--watch"}).watchNode, "");
  EXPECT_FALSE(plain.tracePath);
  EXPECT_EQ(ParseLaunchOptions({"--trace=/tmp/node1.trace", "1"}).tracePath, "/tmp/node1.trace");
  EXPECT_NE(ParseLaunchOptions({"--trace=", "1"}).error, "");
}

TEST(LaunchOptions, DoorGameServerOptions) {
  // No plain word follows here, and that is no error: an empty command line is accepted by the
  // parser.
  const LaunchOptions options = ParseLaunchOptions(
      {"--rlogin", "--board=TEST", "--minutes=30", "--server-folder=/srv/q", "--add-board=NEW"});
  EXPECT_TRUE(options.rlogin);
  EXPECT_EQ(options.board, "TEST");
  EXPECT_EQ(options.minutes, 30);
  EXPECT_EQ(options.serverFolder, "/srv/q");
  EXPECT_EQ(options.addBoard, "NEW");
  EXPECT_EQ(options.error, "");

  const LaunchOptions plain = ParseLaunchOptions({"1"});
  EXPECT_FALSE(plain.rlogin);
  EXPECT_EQ(plain.minutes, 60);
  EXPECT_EQ(plain.serverFolder, ".");
  // 0 and 1000 lie just outside the range of 1 to 999; "x" and the empty value fail as numbers
  // before the range matters.
  for (const char* minutes : {"--minutes=0", "--minutes=1000", "--minutes=x", "--minutes="}) {
    EXPECT_NE(ParseLaunchOptions({minutes}).error, "") << minutes;
  }
}

// The switches of other doors, as sysops write them: short or long, any case, - or /, the
// value in the next word or after "=". What each one sets, and the command line left.
TEST(LaunchOptions, SwitchesOtherDoorsTake) {
  // The node and the minutes are expected as texts and the socket as a number, as LaunchOptions
  // keeps them. An unset field has to stay empty, so a row also shows that a switch touches no
  // other field listed here.
  struct Case {
    std::vector<std::string> arguments;
    std::optional<std::string> dropFile, node, minutes;
    std::optional<int> socket;
    bool help;
    std::string commandLine;
  };
  // One name for the empty value of both kinds of optional in the table.
  const std::nullopt_t none = std::nullopt;
  // The numbers lose their leading zeros: "/N=007" gives "7", "-TIMELEFT=045" gives "45", and "0"
  // stays "0". The drop file's path keeps its case, but the same path is in capitals where the
  // switches become the command line. The help switches also leave themselves as the command line,
  // since no words follow them.
  const std::vector<Case> cases = {
      {{"-D", "/bbs/node1/DOOR32.SYS", "DOOR"},
       "/bbs/node1/DOOR32.SYS",
       none,
       none,
       none,
       false,
       "DOOR"},
      {{"/dropfile", "door.sys", "x"}, "door.sys", none, none, none, false, "X"},
      {{"-DropFile=/bbs/DOOR.SYS", "x"}, "/bbs/DOOR.SYS", none, none, none, false, "X"},
      {{"-n", "2", "x"}, none, "2", none, none, false, "X"},
      {{"/N=007", "x"}, none, "7", none, none, false, "X"},
      {{"-NODE", "0", "x"}, none, "0", none, none, false, "X"},
      {{"-S", "5", "x"}, none, none, none, 5, false, "X"},
      {{"/socket=0", "x"}, none, none, none, 0, false, "X"},
      {{"-t", "30", "x"}, none, none, "30", none, false, "X"},
      {{"-TIMELEFT=045", "x"}, none, none, "45", none, false, "X"},
      {{"-L"}, none, none, none, none, false, "LOCAL"},
      {{"/local", "door"}, none, none, none, none, false, "LOCAL"},
      {{"-h"}, none, none, none, none, true, "-H"},
      {{"/?"}, none, none, none, none, true, "/?"},
      {{"-Help"}, none, none, none, none, true, "-HELP"},
      // Switches alone are a caller's command line, as other doors are started.
      {{"-d", "/bbs/DOOR.SYS", "-n", "3"},
       "/bbs/DOOR.SYS",
       "3",
       none,
       none,
       false,
       "-D /BBS/DOOR.SYS -N 3"},
      // The door's own options and the switches mix in front of the words.
      {{"--telnet", "-S", "7", "--dropfile=node7/DOOR32.SYS", "-N", "7", "1"},
       "node7/DOOR32.SYS",
       "7",
       none,
       7,
       false,
       "1"},
      // After the first word everything is the door's command line.
      {{"door", "-N", "2"}, none, none, none, none, false, "DOOR -N 2"},
  };
  for (const Case& c : cases) {
    const LaunchOptions options = ParseLaunchOptions(c.arguments);
    // The arguments serve as the label, so that a failure in the loop tells which row it came
    // from.
    const std::string label = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(options.error, "") << label;
    EXPECT_EQ(options.dropFilePath, c.dropFile) << label;
    EXPECT_EQ(options.node, c.node) << label;
    EXPECT_EQ(options.minutesLeft, c.minutes) << label;
    EXPECT_EQ(options.socketDescriptor, c.socket) << label;
    EXPECT_EQ(options.help, c.help) << label;
    EXPECT_EQ(options.commandLine, c.commandLine) << label;
  }
}

// A switch the door does not know, or one without its value, is refused before anything runs.
TEST(LaunchOptions, SwitchesNotUnderstoodAreRefused) {
  // The messages are compared in full, because they quote the switch as typed, with its dash or
  // slash and its "=". "-N2" fails since the name is matched whole, and "-N -1" fails on the value
  // since the next word is taken even with a dash. In the last row the switch is accepted and the
  // "--" branch reports the error.
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"-X", "1"}, "unknown switch -X"},
      {{"/B", "38400", "1"}, "unknown switch /B"},
      {{"-", "1"}, "unknown switch -"},
      {{"/bbs/node1", "1"}, "unknown switch /bbs/node1"},
      {{"-N2", "1"}, "unknown switch -N2"},
      {{"-DOOR.SYS"}, "unknown switch -DOOR.SYS"},
      {{"-D"}, "the switch -D needs a value"},
      {{"-N="}, "the switch -N= needs a value"},
      {{"-N", "two", "1"}, "bad node \"two\" after -N"},
      {{"-N", "-1", "1"}, "bad node \"-1\" after -N"},
      {{"-S", "x", "1"}, "bad descriptor \"x\" after -S"},
      {{"-T", "1.5", "1"}, "bad minutes \"1.5\" after -T"},
      {{"-L=1"}, "the switch -L=1 takes no value"},
      {{"-N", "1", "--fast", "1"}, "unknown option --fast"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseLaunchOptions(c.arguments).error, c.error)
        << ::testing::PrintToString(c.arguments);
  }
}

// Every option the parser takes is in the usage, and each example in it parses cleanly.
TEST(LaunchUsage, NamesEveryOptionAndItsExamplesParse) {
  // The options are looked for as plain text with their value names, so a change of spelling in
  // the usage has to be made in this list too.
  const std::string usage = LaunchUsage();
  for (const char* option : {"--socket=N",
                             "--stdio",
                             "--connect=HOST:PORT",
                             "--telnet",
                             "--utf8",
                             "--com1=PATH",
                             "--com2=PATH",
                             "--dropfile=PATH",
                             "--alias",
                             "--who",
                             "--watch[=NODE]",
                             "--console=off",
                             "--version",
                             "--help",
                             "--rlogin",
                             "--board=TAG",
                             "--minutes=N",
                             "--server-folder=PATH",
                             "--add-board=TAG",
                             "-D, -DROPFILE PATH",
                             "-N, -NODE N",
                             "-S, -SOCKET N",
                             "-T, -TIMELEFT MIN",
                             "-L, -LOCAL",
                             "-H, -?, -HELP"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  std::size_t examples = 0;
  // The four blanks before the name tell an example from the "usage:" line, which has one.
  // Searching from at + 1 moves on to the next example.
  for (std::size_t at = usage.find("    quarrigan "); at != std::string::npos;
       at = usage.find("    quarrigan ", at + 1)) {
    const std::size_t end = usage.find('\n', at);
    std::vector<std::string> words;
    // The searched text is 14 characters long, four blanks and "quarrigan ", so this is the first
    // character of the first argument.
    std::size_t start = at + 14;
    while (start < end) {
      // After the last word the next blank lies on a later line, or there is none and find gives
      // npos; the min stops the word at the end of this line. Two blanks in a row would give an
      // empty word, which the parser takes as the start of the command line.
      const std::size_t blank = std::min(usage.find(' ', start), end);
      words.push_back(usage.substr(start, blank - start));
      start = blank + 1;
    }
    // The words are split at blanks without a shell, so quotes in an example would reach the
    // parser as they are.
    const LaunchOptions options = ParseLaunchOptions(words);
    EXPECT_EQ(options.error, "") << usage.substr(at, end - at);
    // An rlogin visit is a caller's whatever the words: it needs none.
    if (!options.rlogin) {
      EXPECT_NE(options.commandLine, "") << usage.substr(at, end - at);
    }
    ++examples;
  }
  // Without this count, a change of indent would leave the loop with no example to try, and the
  // test would pass having checked nothing.
  EXPECT_GE(examples, 6u);
}

TEST(LaunchOptions, SysopTools) {
  EXPECT_EQ(ParseLaunchOptions({"--scores"}).scoresFormat, "text");
  // "--all" is accepted here because "--scores" is given as well; the order of the two does not
  // matter, as the check runs after the options are read.
  const LaunchOptions report = ParseLaunchOptions({"--scores=json", "--all"});
  EXPECT_EQ(report.scoresFormat, "json");
  EXPECT_TRUE(report.allPlayers);
  EXPECT_EQ(report.error, "");
  EXPECT_TRUE(ParseLaunchOptions({"--scores=html", "--league"}).league);
  // The league keeps ten rows.
  EXPECT_NE(ParseLaunchOptions({"--scores", "--league", "--all"}).error, "");
  EXPECT_NE(ParseLaunchOptions({"--scores=pdf"}).error, "");
  // Without --scores they would be ignored in silence.
  EXPECT_NE(ParseLaunchOptions({"--all"}).error, "");
  // The plain word does not help: the rule looks only for a scores format.
  EXPECT_NE(ParseLaunchOptions({"--league", "1"}).error, "");

  EXPECT_TRUE(ParseLaunchOptions({"--new-month"}).newMonth);
  // The check can be combined with the options of a visit and a command line, which are read in
  // the usual way beside it.
  const LaunchOptions check = ParseLaunchOptions({"--check", "--dropfile=node1/DOOR.SYS", "1"});
  EXPECT_TRUE(check.check);
  EXPECT_EQ(check.dropFilePath, "node1/DOOR.SYS");
  // Unlike the command line, the name keeps its small letters and its blank.
  EXPECT_EQ(ParseLaunchOptions({"--remove-player=john doe"}).removePlayer, "john doe");
  // The value is one blank, so it is not empty as written; it is refused because trimming leaves
  // nothing.
  EXPECT_NE(ParseLaunchOptions({"--remove-player= "}).error, "");
  const LaunchOptions plain = ParseLaunchOptions({"1"});
  // The optionals count as true when they hold a value, so one expression covers them and the
  // plain flags.
  EXPECT_FALSE(plain.scoresFormat || plain.check || plain.removePlayer || plain.newMonth);
}

}  // namespace
}  // namespace quarrigan
