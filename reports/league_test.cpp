// The league: this month's best across the boards, and its three files.
#include "reports/league.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/memory_file_system.h"

namespace quarrigan {
namespace {

using ::testing::HasSubstr;

// A score file: the header (champion, the day the table started, amount), then the players.
std::string ScoreFile(const std::string& started,
                      const std::vector<std::pair<std::string, int>>& players) {
  std::string text = "\"Old Champ\",\"" + started + "\",\" 5000\"\r\n";
  for (const auto& [name, money] : players) {
    text += "\"" + name + "\",\"12-20-2026\",\" " + std::to_string(money) + "\"\r\n";
  }
  return text;
}

TEST(League, BestOfThisMonthAcrossBoardsWithTheirTags) {
  const std::vector<LeagueBoard> boards = {
      {"ONE", ScoreFile("12-01-2026", {{"Ann", 300}, {"Bob", 150}})},
      {"TWO", ScoreFile("12-03-2026", {{"Cy", 400}, {"Dee", 150}})},
      // Nobody called this board this month: last month's players do not count.
      {"OLD", ScoreFile("11-01-2026", {{"Eve", 9000}})},
      {"PAST", ScoreFile("12-01-2025", {{"Fay", 9000}})},
  };
  const std::vector<LeagueEntry> top = LeagueTop(boards, "12-25-2026");
  ASSERT_EQ(top.size(), 4u);
  EXPECT_EQ(top[0].name, "Cy");
  EXPECT_EQ(top[0].board, "TWO");
  EXPECT_EQ(top[1].name, "Ann");
  // Equal amounts keep the boards' order.
  EXPECT_EQ(top[2].name, "Bob");
  EXPECT_EQ(top[3].name, "Dee");
}

TEST(League, TenRowsAtMost) {
  std::vector<std::pair<std::string, int>> players;
  for (int i = 0; i < 30; ++i) players.emplace_back("P" + std::to_string(i), 100 + i);
  const std::vector<LeagueEntry> top =
      LeagueTop({{"A", ScoreFile("12-01-2026", players)}}, "12-25-2026");
  ASSERT_EQ(top.size(), 10u);
  EXPECT_EQ(top.front().name, "P29");
  EXPECT_EQ(top.back().name, "P20");
}

TEST(League, FilesShowEachPlayerWithBoardAndAmount) {
  const std::vector<LeagueEntry> top = {{"TEST", "Ann \x82", "12-25-2026", " 1234"},
                                        {"B-2", "Bo\\b", "12-24-2026", " 100"}};
  const std::string plain = LeaguePlainText(top, "12-25-2026");
  // Rank, the name in 25 columns, the tag in 16, the amount right-aligned in 13.
  EXPECT_THAT(plain, HasSubstr("   1. Ann \x82" + std::string(21, ' ') + "TEST" +
                               std::string(13 + 7, ' ') + "$1,234\r\n"));
  EXPECT_THAT(plain, HasSubstr("Top 10 of 12-2026"));
  const std::string ansi = LeagueAnsiText(top, "12-25-2026");
  EXPECT_THAT(ansi, HasSubstr("\x1b[1;36mTEST"));
  EXPECT_THAT(ansi, HasSubstr("$1,234"));
  EXPECT_EQ(LeagueJsonText(top, "12-25-2026"),
            "{\"month\": \"12-2026\", \"top\": [\n"
            "  {\"rank\": 1, \"name\": \"Ann \xc3\xa9\", \"board\": \"TEST\", \"amount\": 1234, "
            "\"date\": \"12-25-2026\"},\n"
            "  {\"rank\": 2, \"name\": \"Bo\\\\b\", \"board\": \"B-2\", \"amount\": 100, "
            "\"date\": \"12-24-2026\"}\n"
            "]}\n");
  EXPECT_EQ(LeagueJsonText({}, "12-25-2026"), "{\"month\": \"12-2026\", \"top\": []}\n");
}

TEST(League, WrittenFromEveryBoardsScoreFileBesideTheBoards) {
  MemoryFileSystem files;
  files.files["boards/ONE/Quarr.dat"] = ScoreFile("12-01-2026", {{"Ann", 300}});
  files.files["boards/TWO/Quarr.dat"] = ScoreFile("12-01-2026", {{"Cy", 400}});
  // THREE was made but never played: no score file yet.
  WriteLeague(files, {"ONE", "THREE", "TWO"}, "12-25-2026", 100, [] { return 200; });
  EXPECT_THAT(files.files["league.txt"], HasSubstr(" 1. Cy"));
  EXPECT_THAT(files.files["league.txt"], HasSubstr(" 2. Ann"));
  EXPECT_THAT(files.files["league.ans"], HasSubstr("TWO"));
  EXPECT_THAT(files.files["league.json"], HasSubstr("\"board\": \"ONE\""));
  EXPECT_EQ(files.files.count("boards/THREE/Quarr.dat"), 0u);
  EXPECT_EQ(files.files["league.read"], "200");
}

TEST(League, LeftToAWriterThatReadTheBoardsAfterThisVisitsSave) {
  constexpr std::int64_t kSecond = 1'000'000'000;
  struct Case {
    std::string stamp;  // when the last writer began reading; empty: no writer yet
    std::int64_t savedAt;
    bool written;
  };
  const Case cases[] = {
      {"", 50 * kSecond, true},
      {std::to_string(40 * kSecond), 50 * kSecond, true},   // read before this save
      {std::to_string(50 * kSecond), 50 * kSecond, false},  // read after it: counted already
      {std::to_string(58 * kSecond), 50 * kSecond, false},
      {std::to_string(90 * kSecond), 50 * kSecond, true},  // ahead of the clock: not trusted
      {"12", 50 * kSecond, true},                          // cut short by a crash
  };
  for (const Case& c : cases) {
    MemoryFileSystem files;
    files.files["boards/ONE/Quarr.dat"] = ScoreFile("12-01-2026", {{"Ann", 300}});
    if (!c.stamp.empty()) files.files["league.read"] = c.stamp;
    WriteLeague(files, {"ONE"}, "12-25-2026", c.savedAt, [] { return 60 * kSecond; });
    EXPECT_EQ(files.files.count("league.txt"), c.written ? 1u : 0u) << c.stamp;
    EXPECT_EQ(files.files["league.read"], c.written ? std::to_string(60 * kSecond) : c.stamp)
        << c.stamp;
  }
}

}  // namespace
}  // namespace quarrigan
