// Every way a visit ends, played whole: what each ending saves, what it leaves alone, and the
// activity log's OUT line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "runtime/keys.h"
#include "runtime/text.h"
#include "testing/fake_board.h"
#include "testing/golden_coins.h"

namespace quarrigan {
namespace {

using ::testing::ContainsRegex;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Title, champion, statistics, menu choice 1, lucky coin.
const std::string kToFirstTurn = "\r\r\r1\r\r";
// The two bulletins differ from each other and from anything the door would write, so a rewrite or
// a mix-up of the files shows.
const std::string kOldAnsiBulletin = "old ANSI bulletin\r\n";
const std::string kOldPlainBulletin = "old plain bulletin\r\n";

struct Ending {
  std::string name;
  // Runs before the visit starts and only schedules what will happen: keys, a dropped carrier, a
  // changed or removed file.
  std::function<void(FakeBoard&, GoldenCoins&)> script;
  ExitReason reason;
  std::optional<int> saved;  // the account written for John Doe; none: nothing is written
  std::string outLine;
  std::string shown;  // the ending's own words, still on the sysop's screen at the end
  // What Run() returns; only the failure case expects 1.
  int status = 0;
  // The day of the last visit. The default is two days before the visit's own 12-22-2026, so the
  // caller may play; the case that is turned away sets it to that same day.
  std::string lastPlayed = "12-20-2026";
};

// John Doe comes back with $100; every ending below starts from there.
const std::vector<Ending>& AllEndings() {
  // Built once, on the first call, and kept for the whole program, so the returned reference stays
  // valid.
  static const std::vector<Ending> endings = {
      {"SysopsF10AtTheWagerPrompt",
       [](FakeBoard& b, GoldenCoins& coins) {
         b.caller.TypeAt(0ms, kToFirstTurn + coins.Typed(1, "50", true));
         // The turn just won would make $150, but a visit the sysop ends saves nothing, so the
         // account on file stays at $100.
         b.keyboard.PressAt(10s, ExtendedKey(kScanF10));
       },
       ExitReason::kForcedOff, std::nullopt, "OUT: 14:30 Forced Off By Sysop",
       "Sysop has requested that you return to Quarrigan BBS"},
      {"CarrierLostAtTheWagerPrompt",
       [](FakeBoard& b, GoldenCoins& coins) {
         b.caller.TypeAt(0ms, kToFirstTurn + coins.Typed(1, "50", true));
         // The same turn as in the F10 case, but a lost carrier does save: 100 plus the 50 won is
         // 150.
         b.caller.DropCarrierAt(30s);
       },
       ExitReason::kCarrierDropped, 150, "OUT: 14:30 Carrier Dropped", "Carrier Dropped !!!"},
      {"NoInputForThreeTicks",
       [](FakeBoard& b, GoldenCoins& coins) {
         // Nothing is typed after the first turn, so the silence runs from 14:30 to 14:33.
         b.caller.TypeAt(0ms, kToFirstTurn + coins.Typed(1, "50", true));
       },
       ExitReason::kNoInput, 150, "OUT: 14:33 No-Input Time-Out", "No input in 3 minutes!"},
      {"TimeLimit",
       [](FakeBoard& b, GoldenCoins& coins) {
         // The four minutes less the door's own two end the visit at 14:32, before three minutes
         // of silence could end it first.
         b.SetDoorInfoLine(5, "4");  // two minutes for the door
         b.caller.TypeAt(0ms, kToFirstTurn + coins.Typed(1, "50", true));
       },
       ExitReason::kTimeLimit, 150, "OUT: 14:32 Time Limit Exceeded",
       "Time Limit has been Exceeded!"},
      {"QuitFromTheMenuAfterATurn",
       [](FakeBoard& b, GoldenCoins& coins) {
         // The "n" after the turn leads back to the main menu, where 4 leaves.
         b.caller.TypeAt(0ms, kToFirstTurn + coins.Typed(1, "50", true, "n") + "4\r");
       },
       ExitReason::kQuitAtMenu, 150, "OUT: 14:30 Quit Before Playing", "of your choice: 4"},
      {"StopDuringTheSecondTurn",
       [](FakeBoard& b, GoldenCoins& coins) {
         // The wager of 10 in the second turn is dropped when the caller stops, so the account
         // stays at 150.
         b.caller.TypeAt(0ms, kToFirstTurn + coins.Typed(1, "50", true) + "10\rs\r");
       },
       ExitReason::kQuitPlaying, 150, "OUT: 14:30 Quit Playing At Hand # 2", "You Quit..."},
      {"Bankrupt",
       [](FakeBoard& b, GoldenCoins& coins) {
         // Losing the whole $100 leaves 0, which is saved like any other amount.
         b.caller.TypeAt(0ms, kToFirstTurn + coins.Typed(1, "100", false) + "0\r");
       },
       ExitReason::kBankrupt, 0, "OUT: 14:30 Bankrupt", "You are Bankrupt !!!"},
      {"TheDaysLastTurn",
       [](FakeBoard& b, GoldenCoins& coins) {
         // One turn lost at 10 and fourteen at 0 make a day of fifteen turns and leave 90. The
         // closing "n" turns down double or nothing.
         const std::string day = coins.Typed(1, "10", false) + coins.Typed(14, "0", true);
         b.caller.TypeAt(0ms, kToFirstTurn + day + "n\r");
       },
       ExitReason::kGameComplete, 90, "OUT: 14:30 Game Complete", "See you tomorrow..."},
      {"DoubleOrNothingWon",
       [](FakeBoard& b, GoldenCoins& coins) {
         // The win makes 200, and doubling it gives 400. The day's fifteen turns are scripted in a
         // statement of their own, so that NextTurn() below yields the toss that follows them.
         const std::string day = coins.Typed(1, "100", true) + coins.Typed(14, "0", true);
         b.caller.TypeAt(0ms, kToFirstTurn + day + "\r" + coins.NextTurn().winningCall() + "\rn\r");
       },
       ExitReason::kGameComplete, 400, "OUT: 14:30 Game Complete", "See you tomorrow..."},
      {"DoubleOrNothingLost",
       [](FakeBoard& b, GoldenCoins& coins) {
         const std::string day = coins.Typed(1, "100", true) + coins.Typed(14, "0", true);
         b.caller.TypeAt(0ms, kToFirstTurn + day + "\r" + coins.NextTurn().losingCall() + "\rn\r");
       },
       ExitReason::kGameComplete, 0, "OUT: 14:30 Game Complete", "See you tomorrow..."},
      {"FailureThroughTheTrap",
       [](FakeBoard& b, GoldenCoins& coins) {
         // Menu choice 3 needs this file, so removing it brings up error 53 after a turn has been
         // won. The winnings are not saved.
         b.RemoveFile(kInstructionsFileName);
         b.caller.TypeAt(0ms, kToFirstTurn + coins.Typed(1, "50", true, "n") + "3\r");
       },
       ExitReason::kFailure, std::nullopt, "OUT: 14:30 ", "Error  53", 1},
      {"AlreadyPlayedToday", [](FakeBoard& b, GoldenCoins&) { b.caller.TypeAt(0ms, "\r"); },
       ExitReason::kPlayedToday, std::nullopt, "OUT: 14:30 Aready Played Today", "once a day...", 0,
       "12-22-2026"},
  };
  return endings;
}

// Names the case in gtest's output instead of dumping its bytes.
void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class EveryEnding : public ::testing::TestWithParam<Ending> {};

// The script is laid out first, then the visit runs to its end. An ending that saves must rewrite
// the score file and both bulletins; one that doesn't must leave all three byte for byte as they
// were.
TEST_P(EveryEnding, SaveWhatTheReasonSavesAndLogIt) {
  const Ending& ending = GetParam();
  auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
  // The nameless first record has to come through unchanged. Amounts carry a leading space, which
  // the comparison below puts back.
  board->WriteScores({{"", "12-01-2026", ""}, {"John Doe", ending.lastPlayed, " 100"}});
  board->WriteFile("TOP10.ANS", kOldAnsiBulletin);
  board->WriteFile("TOP10.TXT", kOldPlainBulletin);
  const std::string scoresBefore = board->ReadFile(kScoreFileName);
  GoldenCoins coins;
  ending.script(*board, coins);

  EXPECT_EQ(board->Run(), ending.status);
  EXPECT_EQ(board->door().exitReason, ending.reason);
  EXPECT_THAT(board->ScreenText(), HasSubstr(ending.shown));
  EXPECT_THAT(board->LogLines(), ElementsAre("\"IN: John Doe 14:30 12-22-2026 2400 MONO\"",
                                             "\"" + ending.outLine + "\""));
  // Asks whether an amount is expected, not whether it is above zero: a saved account of 0 goes on
  // to the checks below.
  if (!ending.saved) {
    EXPECT_EQ(board->ReadFile(kScoreFileName), scoresBefore);
    EXPECT_EQ(board->ReadFile("TOP10.ANS"), kOldAnsiBulletin);
    EXPECT_EQ(board->ReadFile("TOP10.TXT"), kOldPlainBulletin);
    EXPECT_THAT(board->caller.Received(), Not(HasSubstr("Updating Records...")));
    return;
  }
  const std::string amount = std::to_string(*ending.saved);
  EXPECT_EQ(
      board->ReadFile(kScoreFileName),
      RecordLine({"", "12-01-2026", ""}) + RecordLine({"John Doe", "12-22-2026", " " + amount}));
  // The line end right after the amount keeps an expected 40 from matching 400. The gap between
  // name and amount may be of any width.
  EXPECT_THAT(board->ReadFile("TOP10.TXT"), ContainsRegex(" 1\\. John Doe +\\$" + amount + "\r\n"));
  const std::string ansi = board->ReadFile("TOP10.ANS");
  // Name and amount are looked for separately, so colour codes may stand between them.
  EXPECT_THAT(ansi, HasSubstr("John Doe"));
  EXPECT_THAT(ansi, HasSubstr("$" + amount));
}

INSTANTIATE_TEST_SUITE_P(Visits, EveryEnding, ::testing::ValuesIn(AllEndings()),
                         [](const ::testing::TestParamInfo<Ending>& each) {
                           // gtest accepts only letters, digits and underscores in these names and
                           // wants each one unique, which a new ending's name has to respect.
                           return each.param.name;
                         });

}  // namespace
}  // namespace quarrigan
