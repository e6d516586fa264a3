// The bulletin contents: golden files for whole bulletins, the champion centring, fitting.
#include "reports/bulletin_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quarrigan {
namespace {

// Builds small score tables by hand, renders them as both bulletins and compares the result with
// golden files or with lines put together from their expected parts. Lines cuts a bulletin into
// rows, VisibleWidth measures a row as a terminal would show it, and ExpectBoxIntact uses both to
// check the frame. Every ANSI bulletin rendered here goes through ExpectBoxIntact, so a change
// that shifts the border fails even where no exact text is compared. The title spacing is tested
// apart, without a table.
constexpr std::string_view kTitle = "Quarrigan";
// Moves seven columns right, draws two shade characters in blue on black, then turns to cyan on
// blue. It is 22 bytes long but takes only 9 columns.
const std::string kPrefix = "\x1B[7C\x1B[34;40m\xB2\xB2\x1B[36;44m";

std::string ReadGolden(const std::string& name) {
  const std::string path = std::string(QUARRIGAN_SOURCE_DIR) + "/reports/testdata/" + name;
  // Binary mode keeps CR LF and the bytes above 127 as they are on disk, since the comparison is
  // byte for byte.
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file) << "cannot open " << path;
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The lines of a bulletin; every line, the last included, must end with CR LF.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "text after the last CR LF: " << text.substr(start);
      break;
    }
    lines.push_back(text.substr(start, end - start));
    // Steps over both CR and LF. For "a\r\nb" the result is just "a", with a test failure for the
    // "b" left over.
    start = end + 2;
  }
  return lines;
}

// The column where the caller's cursor stands after the line: characters count one,
// ESC [ n C moves n columns, every other sequence takes no room.
std::size_t VisibleWidth(const std::string& line) {
  std::size_t width = 0;
  for (std::size_t at = 0; at < line.size(); ++at) {
    if (line[at] != '\x1B') {
      ++width;
      continue;
    }
    // Skips the bracket, digits and semicolons, so end lands on the letter that finishes the
    // sequence.
    std::size_t end = line.find_first_not_of("[0123456789;", at + 1);
    if (end == std::string::npos) {
      ADD_FAILURE() << "unfinished escape sequence";
      return width;
    }
    // The parameter lies between the bracket and the letter: in ESC [ 7 C it is the one character
    // "7", which adds 7. A sequence ending in C must carry a number, because std::stoul throws on
    // empty text.
    if (line[end] == 'C') width += std::stoul(line.substr(at + 2, end - at - 2));
    // The loop's own increment then steps past the final letter.
    at = end;
  }
  return width;
}

// Every row but the last ends at column 70 and the last at 69. The assertion on the count comes
// first because the indexing below needs all 19 lines.
void ExpectBoxIntact(const std::string& ansi) {
  const std::vector<std::string> lines = Lines(ansi);
  ASSERT_EQ(lines.size(), 19u);
  for (std::size_t i = 0; i < 18; ++i) {
    EXPECT_EQ(VisibleWidth(lines[i]), 70u) << "line " << i + 1;
  }
  EXPECT_EQ(VisibleWidth(lines[18]), 69u);
  // Counts bytes, not columns. Escape sequences, frame and fixed words take 71 bytes; name, amount
  // and the two pads share the other 49, so the sum stays 120 whatever the name.
  EXPECT_EQ(lines[5].size(), 120u) << "champion line";
}

// The champion goes in slot 1. The count is raised before each store, so it ends as the index of
// the last player's slot, which is how readers of the table use it.
ScoreTable Table(ScoreEntry champion, const std::vector<ScoreEntry>& players) {
  ScoreTable table;
  table.slots[1] = std::move(champion);
  for (const ScoreEntry& player : players) table.slots[++table.tableCount] = player;
  return table;
}

// The file name has no extension; the test adds .ans for the ANSI bulletin and .txt for the plain
// one.
struct GoldenCase {
  std::string file;
  ScoreTable table;
};

std::vector<GoldenCase> GoldenCases() {
  std::vector<ScoreEntry> ten;
  const char* names[] = {"Player One",  "Player Two", "Player Three", "Player Four",
                         "Player Five", "Player Six", "Player Seven", "Player Eight",
                         "Player Nine", "Player Ten", "Player Eleven"};
  // The tenth and eleventh players both have 0, so the cut after rank ten falls between equal
  // amounts.
  const char* scores[] = {" 99999999", " 5000000", " 250000", " 45000", " 3000", " 999",
                          " 100",      " 50",      " 7",      " 0",     " 0"};
  for (int i = 0; i < 11; ++i) {
    // The days run from 20 down to 10, so each date keeps two digits for the day and ten
    // characters in all.
    ten.push_back({names[i], "06-" + std::to_string(20 - i) + "-2024", scores[i]});
  }
  return {
      {"bulletin_empty", Table({"", "06-01-2024", ""}, {})},
      {"bulletin_three_players",
       Table({"Mary Smith", "06-01-2024", " 1500"}, {{"John Doe", "06-15-2024", " 250"},
                                                     {"Ann Lee", "06-14-2024", " 1234567"},
                                                     {"Bob Stone", "06-02-2024", " 0"}})},
      // An eleventh player is in the table but not in the Top 10.
      {"bulletin_ten_players", Table({"Alexander Pennington", "06-01-2024", " 12345678"}, ten)},
  };
}

TEST(BulletinTextTest, BulletinsMatchTheGoldenFiles) {
  for (const GoldenCase& c : GoldenCases()) {
    SCOPED_TRACE(c.file);
    const std::string ansi = AnsiBulletinText(c.table, kTitle);
    const std::string plain = PlainBulletinText(c.table, kTitle);
    EXPECT_EQ(ansi, ReadGolden(c.file + ".ans"));
    EXPECT_EQ(plain, ReadGolden(c.file + ".txt"));
    ExpectBoxIntact(ansi);
    EXPECT_EQ(Lines(plain).size(), 17u);
  }
}

TEST(BulletinTextTest, ChampionLinesAreCentredWithHalvesToEven) {
  // In each row left, nameLength, the length of amount and right add up to 49: for the third row
  // 17 + 10 + 6 + 16. The two pads may differ, and plainPad is the indent of the plain line.
  struct Row {
    std::size_t nameLength;
    std::string score;
    std::string amount;
    std::size_t left;
    std::size_t right;
    std::size_t plainPad;
  };
  const Row rows[] = {
      {0, "", "$", 24, 24, 16},
      {9, " 100", "$100", 18, 18, 10},
      {10, " 1000", "$1,000", 17, 16, 8},
      {12, " 25000", "$25,000", 16, 14, 6},
      {20, " 12345678", "$12,345,678", 10, 8, 0},
  };
  const std::string lead = kPrefix + " \xB3";
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "name " << row.nameLength << ", amount " << row.amount);
    const std::string name(row.nameLength, 'N');
    const ScoreTable table = Table({name, "06-01-2024", row.score}, {});
    const std::string ansi = AnsiBulletinText(table, kTitle);
    ExpectBoxIntact(ansi);
    // The champion stands on the sixth ANSI line but on the fifth plain line.
    const std::string ansiLine = Lines(ansi)[5];
    const std::string plainLine = Lines(PlainBulletinText(table, kTitle))[4];

    EXPECT_EQ(ansiLine.size(), 120u);
    EXPECT_EQ(ansiLine, lead + std::string(row.left, ' ') + "\x1B[0;31;47m " + name +
                            " \x1B[1;34mwith\x1B[0;31;47m " + row.amount + " \x1B[1;36;44m" +
                            std::string(row.right, ' ') + "\xB3 ");
    // The plain line is padded on the left only; nothing follows the amount.
    EXPECT_EQ(plainLine, std::string(row.plainPad, ' ') + name + " with " + row.amount);
  }
}

TEST(BulletinTextTest, OverLongNamesAreCutToTheirColumns) {
  const std::string longName = "Bartholomew Maximilian Featherstonehaugh-Smythe";  // 47
  const ScoreTable table = Table({"", "06-01-2024", ""}, {{longName, "06-15-2024", " 12345678"}});
  const std::string ansi = AnsiBulletinText(table, kTitle);
  ExpectBoxIntact(ansi);
  // The name fills its 25 columns and runs straight into the date, with only a colour change
  // between them.
  EXPECT_EQ(Lines(ansi)[7], kPrefix + " \xB3 \x1B[31m 1. \x1B[37m" + longName.substr(0, 25) +
                                "\x1B[33m06-15-2024\x1B[37m    $12,345,678\x1B[36m  \xB3 ");
  // 4 columns of rank, 22 of name, 2 blanks and 11 of amount make 39, the width of the plain text.
  EXPECT_EQ(Lines(PlainBulletinText(table, kTitle))[6],
            " 1. " + longName.substr(0, 22) + "  $12,345,678");
}

TEST(BulletinTextTest, OverLongChampionNamesLeaveNoNegativePad) {
  const std::string longName(60, 'C');
  struct Case {
    std::string score;
    std::string amount;
  };
  for (const Case& c : {Case{" 12345678", "$12,345,678"}, Case{"", "$"}}) {
    SCOPED_TRACE(c.amount);
    const ScoreTable table = Table({longName, "06-01-2024", c.score}, {});
    const std::string ansi = AnsiBulletinText(table, kTitle);
    ExpectBoxIntact(ansi);
    // The name takes what the amount leaves of 49 columns; both pads are then 0.
    const std::string ansiName = longName.substr(0, 49 - c.amount.size());
    EXPECT_EQ(Lines(ansi)[5], kPrefix + " \xB3\x1B[0;31;47m " + ansiName +
                                  " \x1B[1;34mwith\x1B[0;31;47m " + c.amount +
                                  " \x1B[1;36;44m\xB3 ");
    // The plain text is held at 39 characters, which centres with no pad.
    const std::string plainName = longName.substr(0, 33 - c.amount.size());
    EXPECT_EQ(Lines(PlainBulletinText(table, kTitle))[4], plainName + " with " + c.amount);
  }
}

// One date has 16 characters and one has 6 where the column expects 10. Only line count and widths
// are checked, not how the text is cut or filled.
TEST(BulletinTextTest, OddDatesAndLongTitlesKeepTheBox) {
  const ScoreTable table =
      Table({"Mary Smith", "06-01-2024", " 100"},
            {{"Ann Lee", "2024-06-15 10:00", " 100"}, {"Bob Stone", "6-2-24", " 50"}});
  ExpectBoxIntact(AnsiBulletinText(table, "A Very Long Title For The Box"));
}

TEST(BulletinTextTest, TitleIsSpacedOutInCapitals) {
  EXPECT_EQ(SpacedTitle("Quarrigan"), "Q U A R R I G A N");
  EXPECT_EQ(SpacedTitle("Coin toss"), "C O I N  T O S S");
  // Blanks at either end vanish, and a run of three gives the same two-blank gap as a single one.
  EXPECT_EQ(SpacedTitle("  Two   blanks "), "T W O  B L A N K S");
  EXPECT_EQ(SpacedTitle(""), "");
}

}  // namespace
}  // namespace quarrigan
