// The ports file: each board's port, found by tag or by the port a connection came on.
#include "runtime/board_ports.h"

#include <gtest/gtest.h>

namespace quarrigan {
namespace {

// Runs the parser, the writer and the lookups over one text in memory, then tries the tag rules at
// their limits. The text mixes two good lines, the first ending in CR LF, with a bad tag, a port
// over 65535, a missing port and a number with a letter behind it.
TEST(BoardPorts, ReadsWhatItWritesAndSkipsLinesThatAreNoBoard) {
  const std::vector<BoardPort> boards =
      ParseBoardPorts("TEST 5130\r\nbad/tag 5131\nOTHER 70000\nNOPORT\nSECOND 5132\nX 12y\n");
  ASSERT_EQ(boards.size(), 2u);
  EXPECT_EQ(BoardPortsText(boards), "TEST 5130\nSECOND 5132\n");
  EXPECT_EQ(BoardOfPort(boards, 5132)->tag, "SECOND");
  EXPECT_FALSE(BoardOfPort(boards, 5131));
  EXPECT_EQ(BoardOfTag(boards, "second")->port, 5132);
  EXPECT_FALSE(BoardOfTag(boards, "SECON"));
  EXPECT_EQ(NextBoardPort(boards), 5133);
  EXPECT_EQ(NextBoardPort({}), kFirstBoardPort);
}

TEST(BoardPorts, ATagIsAShortPlainName) {
  for (const char* tag : {"TEST", "a-b_9", "ABCDEFGHIJKLMNOP"}) EXPECT_TRUE(ValidBoardTag(tag));
  // The second tag has 17 letters, one over the limit; the last is two bytes outside ASCII.
  for (const char* tag : {"", "ABCDEFGHIJKLMNOPQ", "..", "a/b", "a b", "[X]", "\xc3\xa9"}) {
    EXPECT_FALSE(ValidBoardTag(tag)) << tag;
  }
  EXPECT_TRUE(SameBoardTag("Test", "tEST"));
  EXPECT_FALSE(SameBoardTag("TEST", "TES"));
}

}  // namespace
}  // namespace quarrigan
