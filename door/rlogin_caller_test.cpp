// Who an rlogin caller is, from the start-up's names and terminal.
#include "door/rlogin_caller.h"

#include <gtest/gtest.h>

namespace quarrigan {
namespace {

TEST(RloginCaller, NameFromTheTaggedServerUserOrElseTheClientUser) {
  struct Case {
    const char* client;
    const char* server;
    const char* name;  // nullptr: refused
  };
  const Case cases[] = {
      {"ann", "[TEST]Ann Smith", "Ann Smith"},
      {"ann", "[test]Ann", "Ann"},          // tags match in either case
      {"Bob", "bob", "Bob"},                // no tag: the client user
      {"Bob", "[TEST]", "Bob"},             // the tag alone: the client user
      {"x", "[TEST]  Cy  ", "Cy"},          // blanks around are dropped
      {"x", "[TEST]Dee \"D\"", "Dee 'D'"},  // cleaned as a drop file's name is
      {"x", "[OTHER]Eve", nullptr},         // another board's tag
      {"x", "[TESTX]Eve", nullptr},
      {"x", "[TEST", nullptr},
      {"", "", nullptr},
      {"   ", "[TEST]   ", nullptr},
      {"x", "[TEST]A name far longer than a column", nullptr},
  };
  for (const Case& c : cases) {
    const RloginCaller caller = RloginCallerOf({c.client, c.server, "ansi"}, "TEST", 60);
    if (c.name == nullptr) {
      EXPECT_FALSE(caller.accepted) << c.server;
      EXPECT_FALSE(caller.refusal.empty());
    } else {
      EXPECT_TRUE(caller.accepted) << c.server << ": " << caller.refusal;
      EXPECT_EQ(caller.info.name, c.name);
    }
  }
}

TEST(RloginCaller, ARefusedTagIsNamedInTheReason) {
  EXPECT_EQ(RloginCallerOf({"x", "[OTHER]Eve", "ansi"}, "TEST", 60).refusal,
            "board tag [OTHER] is not this port's [TEST]");
}

TEST(RloginCaller, TerminalGivesColourAndSpeed) {
  struct Case {
    const char* terminal;
    const char* mode;
    const char* speed;
  };
  const Case cases[] = {
      {"ansi/38400", "COLOR", "38400"},
      {"ANSI-BBS/115200", "COLOR", "115200"},
      {"xterm-256color", "COLOR", ""},
      {"syncterm", "COLOR", ""},
      {"vt100/9600", "COLOR", "9600"},
      {"linux", "COLOR", ""},
      {"screen.xterm", "COLOR", ""},
      {"dumb/2400", "MONO", "2400"},
      {"", "MONO", ""},
      {"vt52", "MONO", ""},
      {"ansi/fast", "COLOR", ""},
  };
  for (const Case& c : cases) {
    const RloginCaller caller = RloginCallerOf({"ann", "[TEST]Ann", c.terminal}, "TEST", 45);
    ASSERT_TRUE(caller.accepted);
    EXPECT_EQ(caller.info.displayMode, c.mode) << c.terminal;
    EXPECT_EQ(caller.info.connectionSpeed, c.speed) << c.terminal;
    EXPECT_EQ(caller.info.minutesLeft, "45");
    EXPECT_FALSE(caller.info.local);
  }
}

}  // namespace
}  // namespace quarrigan
