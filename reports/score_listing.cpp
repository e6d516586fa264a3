// Score listing.
#include "reports/score_listing.h"

#include "runtime/text.h"
#include "term/line_editor.h"
#include "term/output.h"
#include "visit/money_format.h"
#include "visit/rank_text.h"
#include "visit/score_table.h"

namespace quarrigan {

namespace {

// Sorts the door's score table in place and prints every player, pausing after each full page of
// 21 rows. Each row is built from a rank, a name, an amount and a date, each in its own colour.
constexpr int kRowsPerPage = 21;
constexpr std::size_t kNameWidth = 25;
constexpr std::size_t kMoneyWidth = 11;

std::string MoneyColumn(const ScoreEntry& entry) {
  // An entry without a name gets blanks instead of an amount, so the date still lines up.
  // "$12,345,678" just fills the 11 columns.
  std::string dollars = entry.name.empty() ? std::string{} : FormatMoney(entry.score);
  if (dollars.size() < kMoneyWidth) dollars.insert(0, kMoneyWidth - dollars.size(), ' ');
  return dollars + "        ";
}

}  // namespace

void ShowScores(Door& d) {
  SortScores(d.scores);
  ClearScreens(d);
  NewLine(d);
  PrintCyan(d, "                          " + d.titleText);
  NewLine(d);
  PrintWhite(d, "                       =======================");
  NewLine(d);
  PrintRed(d, "        Name                    Score          Last Played");
  NewLine(d);
  int rows = 0;
  for (int slot = 2; slot <= d.scores.tableCount; ++slot) {
    const ScoreEntry& entry = d.scores.slots[slot];
    ++rows;
    // Slot 2 is the first player, hence rank 1.
    PrintWhite(d, RankText(slot - 1));
    PrintCyan(d, LeftAligned(entry.name, kNameWidth));
    PrintWhite(d, MoneyColumn(entry));
    PrintYellow(d, entry.date);
    NewLine(d);
    if (rows == kRowsPerPage) {
      rows = 0;
      NewLine(d);
      PressEnter(d);
    }
  }
  NewLine(d);
  PressEnter(d);
}

}  // namespace quarrigan
