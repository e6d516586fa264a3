// Program arguments.
#include "runtime/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quarrigan {
namespace {

TEST(LaunchOptions, CommandLineIsTrimmedAndInCapitals) {
  struct Case {
    std::vector<std::string> arguments;
    std::string commandLine;
  };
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
  EXPECT_EQ(options.socketDescriptor, 5);
  EXPECT_TRUE(options.telnet);
  EXPECT_TRUE(options.utf8);
  EXPECT_FALSE(options.standardStreams);
  EXPECT_EQ(options.com1Device, "/dev/ttyUSB0");
  EXPECT_EQ(options.com2Device, "/dev/ttyUSB1");
  EXPECT_EQ(options.error, "");

  EXPECT_TRUE(ParseLaunchOptions({"--stdio", "x"}).standardStreams);
  EXPECT_NE(ParseLaunchOptions({"--socket=x", "1"}).error, "");
  EXPECT_NE(ParseLaunchOptions({"--socket=-1", "1"}).error, "");
  EXPECT_NE(ParseLaunchOptions({"--fast", "1"}).error, "");
}

TEST(LaunchOptions, DropFileCallerAndSysopOptions) {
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

  const LaunchOptions plain = ParseLaunchOptions({"1"});
  EXPECT_FALSE(plain.dropFilePath);
  EXPECT_FALSE(plain.alias);
  EXPECT_TRUE(plain.console);
  EXPECT_TRUE(ParseLaunchOptions({"--version"}).version);
  EXPECT_TRUE(ParseLaunchOptions({"--who"}).who);
  EXPECT_EQ(ParseLaunchOptions({"--watch"}).watchNode, "");
}

TEST(LaunchOptions, DoorGameServerOptions) {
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
  for (const char* minutes : {"--minutes=0", "--minutes=1000", "--minutes=x", "--minutes="}) {
    EXPECT_NE(ParseLaunchOptions({minutes}).error, "") << minutes;
  }
}

// Every option the parser takes is in the usage, and each example in it parses cleanly.
TEST(LaunchUsage, NamesEveryOptionAndItsExamplesParse) {
  const std::string usage = LaunchUsage();
  for (const char* option :
       {"--socket=N", "--stdio", "--connect=HOST:PORT", "--telnet", "--utf8", "--com1=PATH",
        "--com2=PATH", "--dropfile=PATH", "--alias", "--who", "--watch[=NODE]", "--console=off",
        "--version", "--help", "--rlogin", "--board=TAG", "--minutes=N", "--server-folder=PATH",
        "--add-board=TAG"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  std::size_t examples = 0;
  for (std::size_t at = usage.find("    quarrigan "); at != std::string::npos;
       at = usage.find("    quarrigan ", at + 1)) {
    const std::size_t end = usage.find('\n', at);
    std::vector<std::string> words;
    std::size_t start = at + 14;
    while (start < end) {
      const std::size_t blank = std::min(usage.find(' ', start), end);
      words.push_back(usage.substr(start, blank - start));
      start = blank + 1;
    }
    const LaunchOptions options = ParseLaunchOptions(words);
    EXPECT_EQ(options.error, "") << usage.substr(at, end - at);
    // An rlogin visit is a caller's whatever the words: it needs none.
    if (!options.rlogin) {
      EXPECT_NE(options.commandLine, "") << usage.substr(at, end - at);
    }
    ++examples;
  }
  EXPECT_GE(examples, 6u);
}

}  // namespace
}  // namespace quarrigan
