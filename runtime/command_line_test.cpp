// Program arguments.
#include "runtime/command_line.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quarrigan
