// The sysop's upkeep on a board's real files, alone and while a visit on another node runs.
#include "door/player_upkeep.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/score_file.h"
#include "runtime/text.h"
#include "testing/fake_board.h"

namespace quarrigan {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Builds one stored record in the file's own form, so an expected Quarr.dat is written as its
// records joined in order. The leading blank in the scores is part of the stored text and has to
// be given.
std::string Record(const std::string& name, const std::string& date, const std::string& score) {
  return RecordLine({name, date, score});
}

// The sysop's door beside the board's visits, on the board's files and clock.
ToolResult Upkeep(FakeBoard& board, const std::function<ToolResult(Door&)>& tool) {
  // Each call makes a new Door, so a second tool in the same test learns of the first one's change
  // from the board's files and not from a table left in memory.
  Door sysop(board.platform());
  return tool(sysop);
}

TEST(PlayerUpkeep, RemovesThePlayerInAnyCaseAndRewritesTheBulletins) {
  FakeBoard board;
  // The first record is the table's header: the last champion and the day the table started.
  // Ranked players begin with the second record, so removing John Doe must leave Old Champ where
  // he is.
  board.WriteScores({{"Old Champ", "12-01-2026", " 900"},
                     {"Ann Lee", "12-21-2026", " 300"},
                     {"John Doe", "12-20-2026", " 250"},
                     {"Cy Young", "12-19-2026", " 50"}});
  const ToolResult result = Upkeep(board, [](Door& d) { return RemovePlayer(d, "JOHN doe"); });
  EXPECT_EQ(result.status, 0) << result.error;
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(board.ReadFile(kScoreFileName), Record("Old Champ", "12-01-2026", " 900") +
                                                Record("Ann Lee", "12-21-2026", " 300") +
                                                Record("Cy Young", "12-19-2026", " 50"));
  const std::vector<std::string> bulletin = board.Lines("TOP10.TXT");
  ASSERT_EQ(bulletin.size(), 17u);
  EXPECT_THAT(bulletin[4], HasSubstr("Old Champ with $900"));
  EXPECT_THAT(bulletin[6], HasSubstr(" 1. Ann Lee"));
  EXPECT_THAT(bulletin[7], HasSubstr(" 2. Cy Young"));
  // The freed rank stays as an empty row, padded with 37 blanks after its three characters to a
  // width of 40.
  EXPECT_EQ(bulletin[8], " 3." + std::string(37, ' '));
  EXPECT_THAT(board.ReadFile("TOP10.ANS"), Not(HasSubstr("John Doe")));
  // The log has the name as the table spells it, not as the sysop typed it.
  EXPECT_THAT(board.LogLines(), ElementsAre("\"UPKEEP: 14:30 12-22-2026 Removed John Doe\""));
}

TEST(PlayerUpkeep, ANameNotInTheTableIsRefusedWithTheClosestNames) {
  FakeBoard board;
  // The header's blank name means no champion yet. It must not turn up among the closest names,
  // nor count as a player in the second refusal below.
  const std::vector<std::vector<std::string>> scores = {{"", "12-01-2026", ""},
                                                        {"Ann Lee", "12-21-2026", " 300"},
                                                        {"John Doe", "12-20-2026", " 250"},
                                                        {"Joan Dole", "12-20-2026", " 200"},
                                                        {"Jon Do", "12-20-2026", " 100"},
                                                        {"Zed", "12-20-2026", " 90"}};
  board.WriteScores(scores);
  const std::string before = board.ReadFile(kScoreFileName);
  const ToolResult result = Upkeep(board, [](Door& d) { return RemovePlayer(d, "jon doe"); });
  EXPECT_EQ(result.status, 1);
  // John Doe and Jon Do are each one edit from JON DOE, so the table's order decides between them;
  // Joan Dole is two edits away, for the A and the L.
  EXPECT_EQ(result.error,
            "quarrigan: no player \"jon doe\" in Quarr.dat; the closest: John Doe, Jon Do, "
            "Joan Dole\n");
  EXPECT_EQ(board.ReadFile(kScoreFileName), before);
  EXPECT_FALSE(board.Exists("TOP10.TXT"));
  EXPECT_FALSE(board.Exists(kActivityLogName));

  board.WriteScores({{"", "12-01-2026", ""}});
  EXPECT_EQ(Upkeep(board, [](Door& d) { return RemovePlayer(d, "x"); }).error,
            "quarrigan: no player \"x\" in Quarr.dat, which holds no player\n");
}

TEST(PlayerUpkeep, ClosestNamesByEditDistance) {
  EXPECT_EQ(EditDistance("", ""), 0u);
  EXPECT_EQ(EditDistance("KITTEN", "SITTING"), 3u);
  EXPECT_EQ(EditDistance("JOHN", ""), 4u);
  EXPECT_EQ(EditDistance("JON DOE", "JOHN DOE"), 1u);
  ScoreTable table;
  // The count is the number of the last slot in use, with the header in slot 1, so 3 means two
  // players, in slots 2 and 3.
  table.tableCount = 3;
  table.slots[2].name = "Bob";
  table.slots[3].name = "Rob";
  // Equally near: the table's order.
  EXPECT_THAT(ClosestNames(table, "cob"), ElementsAre("Bob", "Rob"));
  // Nearness goes before the table's order: Rob at distance 0 beats Bob at 1 although Bob's slot
  // comes first.
  EXPECT_THAT(ClosestNames(table, "rob", 1), ElementsAre("Rob"));
}

TEST(PlayerUpkeep, ANewMonthCrownsTheLeaderAsTheMonthsFirstVisitWould) {
  FakeBoard board;
  board.WriteScores({{"Old Champ", "12-01-2026", " 900"},
                     {"Ann Lee", "12-21-2026", " 300"},
                     {"John Doe", "12-20-2026", " 250"}});
  const ToolResult result = Upkeep(board, StartNewMonth);
  EXPECT_EQ(result.status, 0) << result.error;
  EXPECT_EQ(result.output, "A new month began on 12-22-2026; champion Ann Lee with $300\n");
  // The whole file is one record: the leader's name and score, with today's date as the new
  // table's start in place of the day she last played.
  EXPECT_EQ(board.ReadFile(kScoreFileName), Record("Ann Lee", "12-22-2026", " 300"));
  EXPECT_THAT(board.ReadFile("TOP10.TXT"), HasSubstr("Ann Lee with $300"));
  EXPECT_THAT(board.LogLines(),
              ElementsAre("\"UPKEEP: 14:30 12-22-2026 New month, champion Ann Lee with $300\""));

  // Again the same day, or on a table of nobody, would crown nobody over Ann Lee.
  EXPECT_EQ(Upkeep(board, StartNewMonth).error,
            "quarrigan: Quarr.dat's table was started today; its champion Ann Lee with $300 "
            "stays\n");
  // On the next day the refusal for a table started today no longer applies, so this one comes
  // from the table holding no player.
  board.clock = ManualClock{2026, 12, 23, 9, 0, 0};
  EXPECT_EQ(Upkeep(board, StartNewMonth).status, 1);
  EXPECT_EQ(board.ReadFile(kScoreFileName), Record("Ann Lee", "12-22-2026", " 300"));
  EXPECT_EQ(board.LogLines().size(), 1u);
}

TEST(PlayerUpkeep, AVisitRunningThroughANewMonthCountsForTheClosedTable) {
  // John Doe plays a $100 turn; the sysop starts a new month while he plays. Whether he wins
  // or loses, his result belongs to the table his visit began in, and the new table is empty.
  // A hang-up during the goodbye saves a second time, and the table is still closed then.
  for (const bool win : {true, false}) {
    for (const bool hangUpAfterTheSave : {false, true}) {
      auto board = FakeBoard::OneTurnOfAHundred(win);
      // The hook runs the sysop's tool in the middle of the visit, after John Doe's table was
      // loaded and before his result is saved.
      board->WhenShown("Found it.", [&board] {
        auto sysop = FakeBoard::AnotherNode(*board);
        EXPECT_EQ(Upkeep(*sysop, StartNewMonth).status, 0);
      });
      if (hangUpAfterTheSave) board->caller.DropCarrierWhenSent("Closing the ");
      EXPECT_EQ(board->Run(), 0) << win;
      // He starts from $250. A win makes 350 and passes Ann Lee's 300; a loss leaves 150, and she
      // keeps the lead.
      EXPECT_EQ(board->door().money, win ? 350 : 150) << win;
      const std::string champion =
          win ? Record("John Doe", "12-22-2026", " 350") : Record("Ann Lee", "12-22-2026", " 300");
      // The comparison takes in the whole file, so a save that put John Doe into the new table as
      // a player would fail it by one extra record.
      EXPECT_EQ(board->ReadFile(kScoreFileName), champion) << win << hangUpAfterTheSave;
    }
  }
}

}  // namespace
}  // namespace quarrigan
