// Rules of the game and of the score file that only show with more than one player or with an
// account above the house limit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runtime/keys.h"
#include "runtime/text.h"
#include "testing/fake_board.h"

namespace quarrigan {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kToday = "12-22-2026";
const std::string kHeader = "\"\",\"12-01-2026\",\"\"";
// Title, champion, statistics: the returning player's way to the menu.
const std::string kReturningPlayerToMenu = "\r\r\r";

TEST(ScoreRules, TheHouseLimitHoldsForAPlayerWhoCouldPayMore) {
  auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
  board->WriteScores({{"", "12-01-2026", ""}, {"John Doe", "12-21-2026", " 250"}});
  // Menu choice 1, the lucky coin, a wager of 101 (refused), Enter, then 100 (taken).
  board->caller.TypeAt(0ms, kReturningPlayerToMenu + "1\r\r101\r\r100\r");
  board->keyboard.PressAt(60s, ExtendedKey(kScanF10));
  EXPECT_EQ(board->Run(), 0);
  const std::string& received = board->caller.Received();
  EXPECT_THAT(received, HasSubstr("Enter Wager:==>101\r\n\r\nHouse limit is $100\r\n"));
  EXPECT_THAT(received, Not(HasSubstr("insufficient funds")));
  EXPECT_THAT(received, HasSubstr("Enter Wager:==>100\r\n"));
  EXPECT_THAT(received, HasSubstr("What is your choice?"));
}

TEST(ScoreRules, PlayersWithEqualScoresKeepTheirOrderThroughASave) {
  auto board = FakeBoard::RemoteCaller("Cy Young", "MONO");
  board->WriteScores({{"", "12-01-2026", ""},
                      {"Ann Lee", "12-20-2026", " 100"},
                      {"Bob Ray", "12-19-2026", " 100"},
                      {"Cy Young", "12-21-2026", " 50"}});
  board->caller.TypeAt(0ms, kReturningPlayerToMenu + "4\r");
  EXPECT_EQ(board->Run(), 0);
  EXPECT_THAT(board->Lines(kScoreFileName),
              ElementsAre(kHeader, "\"Ann Lee\",\"12-20-2026\",\" 100\"",
                          "\"Bob Ray\",\"12-19-2026\",\" 100\"",
                          "\"Cy Young\",\"" + kToday + "\",\" 50\""));
}

TEST(ScoreRules, TheSaveStampsTheCallersRecordsOfEveryCase) {
  auto board = FakeBoard::RemoteCaller("john doe", "MONO");
  board->WriteScores({{"", "12-01-2026", ""},
                      {"JOHN DOE", "12-20-2026", " 50"},
                      {"John Doe", "12-21-2026", " 250"}});
  board->caller.TypeAt(0ms, kReturningPlayerToMenu + "4\r");
  EXPECT_EQ(board->Run(), 0);
  // The later record is the player's; both carry today's date, as the load stamped them.
  EXPECT_THAT(board->Lines(kScoreFileName),
              ElementsAre(kHeader, "\"John Doe\",\"" + kToday + "\",\" 250\"",
                          "\"JOHN DOE\",\"" + kToday + "\",\" 50\""));
}

}  // namespace
}  // namespace quarrigan
