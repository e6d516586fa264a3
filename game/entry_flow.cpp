// Entry screens and main menu.
#include "game/entry_flow.h"

#include <array>

#include "game/game_turn.h"
#include "game/score_file.h"
#include "runtime/text.h"
#include "term/line_editor.h"
#include "term/output.h"
#include "visit/money_format.h"

namespace quarrigan {

namespace {

// Leads a caller from the title to the menu, with all state kept in the shared Door. EntryFlow
// runs the screens in a fixed order: the new month is dealt with first, then IdentifyPlayer
// settles the name, first name and money, and the champion and statistics screens show the
// results. The statistics screen also notes the starting money, from which the game later reckons
// the day's profit. A refused caller leaves through EndVisit and sees none of the later screens.
// The others stay in the menu loop until a choice or the game ends the visit.
constexpr char kFullBlock = '\xDB';
constexpr char kLowerHalfBlock = '\xDC';

// Round brackets are needed here: with braces this would be a string of two characters instead of
// 31 blocks.
const std::string kBar(31, kLowerHalfBlock);

// The block letters of the title, '#' standing for a full block.
constexpr std::array<const char*, 10> kTitleArt = {
    "                      ####  ##  ##  ####  #####  #####",
    "                     ##  ## ##  ## ##  ## ##  ## ##  ##",
    "                     ##  ## ##  ## ###### #####  #####",
    "                     ## ### ##  ## ##  ## ## ##  ## ##",
    "                      ### #  ####  ##  ## ##  ## ##  ##",
    "                     ######   #####   ####   ##  ##",
    "                       ##    ##      ##  ##  ### ##",
    "                       ##    ## ###  ######  ######",
    "                       ##    ##  ##  ##  ##  ## ###",
    "                     ######   #####  ##  ##  ##  ##",
};

// Works on its own copy, so the constant pattern stays as it is; characters other than '#' pass
// through unchanged.
std::string BlockRow(const char* pattern) {
  std::string row = pattern;
  for (char& c : row) {
    if (c == '#') c = kFullBlock;
  }
  return row;
}

void ShowHeadline(Door& d, const char* headline) {
  PrintRed(d, "    * ");
  PrintCyan(d, headline);
  PrintRed(d, " *");
  NewLine(d);
}

void ShowBar(Door& d) {
  PrintWhite(d, kBar);
  NewLine(d);
}

void ShowMenuChoice(Door& d, const char* digit, const std::string& label) {
  PrintWhite(d, "     [");
  PrintRed(d, digit);
  PrintWhite(d, "] ");
  PrintYellow(d, label);
  NewLine(d);
}

}  // namespace

// Turns the number into text first, so that amounts and the champion's stored score text go
// through the same FormatMoney.
std::string DollarsOf(std::int64_t amount) { return FormatMoney(NumberText(amount)); }

void EntryFlow(Door& d, const MenuScreens& screens) {
  SetDoing(d, "title");
  ShowTitleScreen(d);
  MonthlyRollover(d);
  IdentifyPlayer(d);
  ShowChampionScreen(d);
  ShowStatisticsScreen(d);
  MainMenu(d, screens);
}

void ShowTitleScreen(Door& d) {
  // This branch uses plain characters and sets outText directly, without the block letters. The
  // frame lines up for a title of nine letters: 8 + 9 + 8 makes the 25 columns of the star rows.
  if (d.displayMode == "MONO") {
    NewLines(d, 3);
    const std::string stars = std::string(25, ' ') + std::string(25, '*');
    d.outText = stars;
    NewLine(d);
    d.outText = std::string(25, ' ') + "*       " + Capitals(d.titleText) + "       *";
    NewLine(d);
    d.outText = stars;
    NewLine(d);
    NewLines(d, 2);
  } else {
    ClearScreens(d);
    NewLine(d);
    for (std::size_t row = 0; row < kTitleArt.size(); ++row) {
      PrintBlue(d, BlockRow(kTitleArt[row]));
      NewLine(d);
      // Rows count from zero, so 4 and 9 are the last rows of the two five-row words; each gets a
      // blank line below it.
      if (row == 4 || row == 9) NewLine(d);
    }
  }
  PrintRed(d, "                           V e r s i o n   1 . 0");
  NewLine(d);
  NewLine(d);
  PrintCyan(d, "                  A coin-toss wager game, one visit a day.");
  NewLine(d);
  PrintGreen(d, "              Rebuilt for Linux boards, on serial lines and telnet.");
  NewLine(d);
  NewLine(d);
  PressEnter(d);
}

// An empty playerName is the mark of a caller the score table does not hold, and each branch here
// depends on it. The name must therefore stay empty until the newcomer has been admitted or
// refused.
void IdentifyPlayer(Door& d) {
  const std::string& today = d.visitDate;
  // A newcomer is admitted by the file as other nodes have left it, and his place is taken
  // now, so that no node can fill the table before he has played. The bulletins show results:
  // they are written when his result is saved.
  if (d.playerName.empty()) {
    // The lock lasts only to the end of this block, so it is released before the screens below
    // wait for Enter and other nodes are not held up by a slow caller.
    ScoreFileLock lock(d);
    TakeNewcomersPlace(d);
  }
  // Tested after the call above, which may change both values. A name filled in by then takes the
  // returning player's branch further down.
  if (d.playerName.empty() && d.scores.tableFull) {
    NewLine(d);
    PrintCyan(d, "Sorry, there is no room available in");
    NewLine(d);
    PrintCyan(d, "this game at the time.");
    NewLine(d);
    NewLine(d);
    PrintYellow(d, "Try again later...");
    NewLine(d);
    EndVisit(d, ExitReason::kNoRoom);
  }
  if (d.playerName.empty()) {
    d.playerName = d.userName;
    // His slot was taken with $100 on his admission; a hang-up on the screens below saves that.
    d.money = 100;
    ClearScreens(d);
    NewLine(d);
    PrintCyan(d, "Your name was not found in the data");
    NewLine(d);
    PrintCyan(d, "base so I assume you're a new player");
    NewLine(d);
    PrintCyan(d, "or a new month has begun.");
    NewLine(d);
    NewLine(d);
    PrintCyan(d, "You will start out with an account");
    NewLine(d);
    PrintCyan(d, "of $100 dollars.");
    NewLine(d);
    NewLine(d);
    PressEnter(d);
  } else {
    // The dates are compared as text, so both must be written in the same form. This test comes
    // before the bankrupt one, so a player who lost everything today gets no new $100 until
    // another day.
    if (today == d.lastPlayed) {
      NewLine(d);
      PrintCyan(d, "You can only play this door");
      NewLine(d);
      PrintCyan(d, "once a day...");
      NewLine(d);
      EndVisit(d, ExitReason::kPlayedToday);
    }
    // The slot's text and the running amount are set together so that the table and the game
    // agree. This relies on playerSlot pointing at the player's own record, which holds only for a
    // name found in the table.
    if (d.money <= 0) {
      d.scores.slots[d.playerSlot].score = " 100";
      d.money = 100;
      ClearScreens(d);
      NewLine(d);
      PrintCyan(d, "Last time on you went");
      PrintRed(d, " Bankrupt!");
      NewLine(d);
      NewLine(d);
      PrintCyan(d, "You now have $100 dollars.");
      NewLine(d);
      NewLines(d, 3);
      PressEnter(d);
    }
  }
  DeriveFirstName(d);
}

// Keeps the index of the last blank seen and cuts the name there: "JOHN DOE" gives "JOHN" and
// "JOHN Q DOE" gives "JOHN Q". A name without a blank gives an empty first name.
void DeriveFirstName(Door& d) {
  std::size_t remembered = 0;
  for (std::size_t position = 1; position <= d.playerName.size(); ++position) {
    if (d.playerName[position - 1] == ' ') remembered = position - 1;
  }
  d.firstName = d.playerName.substr(0, remembered);
}

void ShowChampionScreen(Door& d) {
  // Slot 1 is set apart for the champion; the players' own records start at slot 2.
  const ScoreEntry& champion = d.scores.slots[1];
  ClearScreens(d);
  NewLine(d);
  ShowHeadline(d, "Last Months Champion");
  NewLine(d);
  ShowBar(d);
  NewLine(d);
  PrintGreen(d, "   " + champion.name + " ");
  PrintCyan(d, "with ");
  PrintGreen(d, FormatMoney(champion.score));
  NewLine(d);
  NewLine(d);
  ShowBar(d);
  NewLine(d);
  PressEnter(d);
}

void ShowStatisticsScreen(Door& d) {
  ClearScreens(d);
  NewLine(d);
  ShowHeadline(d, "Your Game Statistics");
  ShowBar(d);
  NewLine(d);
  PrintYellow(d, "   " + d.playerName);
  NewLine(d);
  PrintCyan(d, "   Account = ");
  PrintGreen(d, DollarsOf(d.money));
  NewLine(d);
  PrintCyan(d, "   Last played ");
  // This puts display text into the date field itself and leaves it there, so the once-a-day test
  // in IdentifyPlayer has to run before this screen.
  if (d.lastPlayed.empty()) d.lastPlayed = "Today !!!";
  PrintGreen(d, d.lastPlayed);
  NewLine(d);
  NewLine(d);
  ShowBar(d);
  PressEnter(d);
  // Taken after a newcomer's or bankrupt player's $100 has been credited, so that sum does not
  // count as profit at the end of the day.
  d.moneyAtStart = d.money;
}

void MainMenu(Door& d, const MenuScreens& screens) {
  for (;;) {
    SetDoing(d, "menu");
    ClearScreens(d);
    NewLine(d);
    PrintCyan(d, "     " + d.titleText + " Main Menu");
    NewLine(d);
    ShowBar(d);
    NewLine(d);
    ShowMenuChoice(d, "1", "Play " + d.titleText);
    ShowMenuChoice(d, "2", "View All Scores");
    ShowMenuChoice(d, "3", "Instructions");
    ShowMenuChoice(d, "4", "Return To " + d.bbsName);
    NewLine(d);
    ShowBar(d);
    PrintCyan(d, "Enter ");
    PrintRed(d, "#");
    PrintCyan(d, " of your choice: ");
    PrintWhite(d);
    ReadLine(d);
    // This refers to the live input field, which the game overwrites with its own answers. The
    // else-if chain has already picked its branch by then, so such an answer is not taken for a
    // menu choice. Input that matches no digit exactly just draws the menu again.
    const std::string& choice = d.inputText;
    if (choice == "1") {
      // Comes back here only when the caller declines another turn before the day's last one;
      // choosing 1 again then resumes at the next turn.
      PlayGame(d);
    } else if (choice == "2") {
      SetDoing(d, "scores");
      screens.showScores(d);
    } else if (choice == "3") {
      SetDoing(d, "instructions");
      screens.showInstructions(d);
    } else if (choice == "4") {
      EndVisit(d, ExitReason::kQuitAtMenu);
    }
  }
}

}  // namespace quarrigan
