// Whole visits through the entry screens, the menu, the game and the saving exit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/keys.h"
#include "runtime/text.h"
#include "testing/ansi.h"
#include "testing/fake_board.h"
#include "testing/golden_coins.h"

namespace quarrigan {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The date the expected records and log lines carry for a visit made today. The other dates in
// these tests are chosen against it: a first record dated 12-01-2026 lies in the same month and
// keeps the table, while 11-01-2026 or 12-01-2025 makes the table an old one.
const std::string kToday = "12-22-2026";
// Title, new-player screen, champion, statistics, menu choice 1, lucky coin.
const std::string kNewPlayerToFirstTurn = "\r\r\r\r1\r\r";
// Title, champion, statistics, menu choice 1, lucky coin.
const std::string kReturningPlayerToFirstTurn = "\r\r\r1\r\r";

// One line of the score file as ReadFile() returns it, so a whole file is compared by joining
// several of these. The first record of a file holds the last champion, a date and the winning
// score; the players follow. Scores in expected results have a leading space, as in " 100",
// because that is how the door writes a number.
std::string Record(const std::string& name, const std::string& date, const std::string& score) {
  return RecordLine({name, date, score});
}

// A record as Lines() gives it, without its line end.
std::string RecordText(const std::string& name, const std::string& date, const std::string& score) {
  return "\"" + name + "\",\"" + date + "\",\"" + score + "\"";
}

// The search resumes one character past the last match, so overlapping matches count too: "aaa"
// holds "aa" twice. The prompts counted here can't overlap, so each count is the number of times a
// prompt was shown.
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(Game, NewPlayersWholeDayIsSavedAndLogged) {
  auto board = FakeBoard::RemoteCaller("John Doe", "COLOR");
  GoldenCoins coins;
  // GoldenCoins is never handed to the board; it foretells the tosses the door will make, and so
  // which call wins. A wager of 0 leaves the account at the opening $100 through all fifteen
  // turns, which also keeps the profit too small for the double or nothing offer.
  board->caller.TypeAt(0ms, kNewPlayerToFirstTurn + coins.Typed(15, "0", true) + "n\r");
  EXPECT_EQ(board->Run(), 0);
  const std::string& received = board->caller.Received();
  EXPECT_THAT(received, HasSubstr(ansi::kCyan + "Your name was not found in the data\r\n"));
  EXPECT_THAT(received, HasSubstr(ansi::kCyan + "   Last played " + ansi::kGreen + "Today !!!"));
  EXPECT_THAT(received, HasSubstr(ansi::kRed + "This is turn [" + ansi::kYellow + " 1" +
                                  ansi::kRed + "] out of 15 allowed today.\r\n"));
  EXPECT_THAT(received, HasSubstr(ansi::kRed + "This is turn [" + ansi::kYellow + " 15"));
  // The turn after the limit must never be announced. Together with the check for turn 15 this
  // pins the day at exactly fifteen turns.
  EXPECT_THAT(received, Not(HasSubstr("This is turn [" + ansi::kYellow + " 16")));
  EXPECT_THAT(received, HasSubstr(ansi::kMagenta + "Game Complete...\r\n\r\n" + ansi::kCyan +
                                  "You end today with " + ansi::kGreen + "$100\r\n"));
  EXPECT_THAT(received, HasSubstr(ansi::kYellow + "See you tomorrow...\r\n\r\n"));
  // No score file was written beforehand, so the door starts one: its first record has no champion
  // and is dated the first of the current month, and the new player is added below it.
  EXPECT_EQ(board->ReadFile(kScoreFileName),
            Record("", "12-01-2026", "") + Record("John Doe", kToday, " 100"));
  EXPECT_THAT(board->LogLines(), ElementsAre("\"IN: John Doe 14:30 12-22-2026 2400 COLOR\"",
                                             "\"OUT: 14:30 Game Complete\""));
  EXPECT_TRUE(board->Exists("TOP10.ANS"));
  EXPECT_TRUE(board->Exists("TOP10.TXT"));
}

// The caller's name differs from the table only in case and still matches, so the record dated
// today bars a second visit. A refusal comes before the champion screen and must change nothing:
// the score file stays the same byte for byte and no top ten file is written.
TEST(Game, ReturningPlayerIsRefusedOnTheSameDay) {
  auto board = FakeBoard::RemoteCaller("john doe", "MONO");
  board->WriteScores({{"", "12-01-2026", ""}, {"John Doe", kToday, " 250"}});
  const std::string before = board->ReadFile(kScoreFileName);
  board->caller.TypeAt(0ms, "\r");
  EXPECT_EQ(board->Run(), 0);
  EXPECT_THAT(board->caller.Received(),
              HasSubstr("\r\nYou can only play this door\r\nonce a day...\r\n"));
  EXPECT_THAT(board->caller.Received(), Not(HasSubstr("Updating Records...")));
  EXPECT_THAT(board->caller.Received(), Not(HasSubstr("Last Months Champion")));
  EXPECT_EQ(board->ReadFile(kScoreFileName), before);
  EXPECT_FALSE(board->Exists("TOP10.ANS"));
  EXPECT_EQ(board->LogLines().back(), "\"OUT: 14:30 Aready Played Today\"");
}

TEST(Game, BankruptPlayerIsRestoredAndKeepsTheTablesSpelling) {
  auto board = FakeBoard::RemoteCaller("JANE ROE", "COLOR");
  board->WriteScores({{"", "12-01-2026", ""}, {"Jane Roe", "12-20-2026", " 0"}});
  // Title, bankrupt screen, champion, statistics, then leave from the menu.
  board->caller.TypeAt(0ms, "\r\r\r\r4\r");
  EXPECT_EQ(board->Run(), 0);
  const std::string& received = board->caller.Received();
  EXPECT_THAT(received,
              HasSubstr(ansi::kCyan + "Last time on you went" + ansi::kRed + " Bankrupt!\r\n\r\n" +
                        ansi::kCyan + "You now have $100 dollars.\r\n"));
  EXPECT_THAT(received, HasSubstr(ansi::kYellow + "   Jane Roe\r\n" + ansi::kCyan +
                                  "   Account = " + ansi::kGreen + "$100\r\n" + ansi::kCyan +
                                  "   Last played " + ansi::kGreen + "12-20-2026\r\n"));
  // The restored $100 is saved even though no turn was played, and the record takes today's date.
  // The name keeps the spelling of the table, not the capitals the caller signed on with.
  EXPECT_EQ(board->ReadFile(kScoreFileName),
            Record("", "12-01-2026", "") + Record("Jane Roe", kToday, " 100"));
  EXPECT_EQ(board->LogLines().back(), "\"OUT: 14:30 Quit Before Playing\"");
}

TEST(Game, FullTableRefusesANewcomerButNotAMember) {
  std::vector<std::vector<std::string>> records = {{"", "12-01-2026", ""}};
  // Fifty players fill the table, with scores falling from 999 to 950. The record before them is
  // the champion's and takes none of the fifty places.
  for (int i = 1; i <= 50; ++i) {
    records.push_back({"Player " + std::to_string(i), "12-20-2026", NumberText(1000 - i)});
  }
  auto newcomer = FakeBoard::RemoteCaller("New Comer", "MONO");
  newcomer->WriteScores(records);
  newcomer->caller.TypeAt(0ms, "\r");
  EXPECT_EQ(newcomer->Run(), 0);
  EXPECT_THAT(newcomer->caller.Received(),
              HasSubstr("\r\nSorry, there is no room available in\r\nthis game at the time.\r\n"
                        "\r\nTry again later...\r\n"));
  EXPECT_THAT(newcomer->caller.Received(), Not(HasSubstr("Your name was not found")));
  EXPECT_EQ(newcomer->LogLines().back(), "\"OUT: 14:30 No Room Available\"");

  // The same full table, now with its last player calling. Someone already listed needs no free
  // place, and leaving must write back the same 51 lines: the champion's record and fifty players.
  auto member = FakeBoard::RemoteCaller("Player 50", "MONO");
  member->WriteScores(records);
  member->caller.TypeAt(0ms, "\r\r\r4\r");
  EXPECT_EQ(member->Run(), 0);
  EXPECT_EQ(member->door().exitReason, ExitReason::kQuitAtMenu);
  EXPECT_EQ(member->Lines(kScoreFileName).size(), 51u);
}

TEST(Game, LongerScoreFilesLoadTheirFirstFiftyOnePlayers) {
  std::vector<std::vector<std::string>> records = {{"", "12-01-2026", ""}};
  // P55 stands beyond the 51 players that are loaded, so the name is not found, and the full table
  // then turns the caller away as a newcomer. The file being longer than the table must not stop
  // the visit before that.
  for (int i = 1; i <= 60; ++i) records.push_back({"P" + std::to_string(i), "12-20-2026", " 5"});
  auto board = FakeBoard::RemoteCaller("P55", "MONO");
  board->WriteScores(records);
  board->caller.TypeAt(0ms, "\r");
  board->Run();
  EXPECT_EQ(board->door().scores.tableCount, 51);
  EXPECT_EQ(board->door().exitReason, ExitReason::kNoRoom);
}

// The first record is from November, so the December visit closes that table. Top Dog leads with
// 1500 against 300 and moves into the first record under today's date, and all players are
// dropped. John Doe, although listed in November, is therefore shown the new-player screen.
TEST(Game, NewMonthCrownsTheLeaderAndWritesTheEmptyTableAtOnce) {
  auto board = FakeBoard::RemoteCaller("John Doe", "COLOR");
  board->WriteScores({{"", "11-01-2026", ""},
                      {"Top Dog", "11-28-2026", " 1500"},
                      {"John Doe", "11-27-2026", " 300"}});
  // Title, then F10 on the new-player screen: nothing is saved, the new month is.
  board->caller.TypeAt(0ms, "\r");
  board->keyboard.PressAt(10s, ExtendedKey(kScanF10));
  EXPECT_EQ(board->Run(), 0);
  EXPECT_EQ(board->ReadFile(kScoreFileName), Record("Top Dog", kToday, " 1500"));
  EXPECT_THAT(board->caller.Received(), HasSubstr("or a new month has begun."));
}

TEST(Game, ChampionScreenAndTheSameMonthOfAnotherYear) {
  auto board = FakeBoard::RemoteCaller("John Doe", "COLOR");
  // The new champion comes from the players of the old table, not from its first record: John's
  // 300 wins although Old Champ's 12345 is higher. He then appears twice in the saved file, once
  // as champion with 300 and once as a new player with 100.
  board->WriteScores({{"Old Champ", "12-01-2025", " 12345"}, {"John Doe", "12-20-2025", " 300"}});
  board->caller.TypeAt(0ms, "\r\r\r\r4\r");
  EXPECT_EQ(board->Run(), 0);
  // A year-old table is an old table: John is a new player in the new one.
  EXPECT_THAT(board->caller.Received(), HasSubstr("Your name was not found"));
  EXPECT_THAT(board->caller.Received(), HasSubstr(ansi::kGreen + "   John Doe " + ansi::kCyan +
                                                  "with " + ansi::kGreen + "$300\r\n"));
  EXPECT_EQ(board->ReadFile(kScoreFileName),
            Record("John Doe", kToday, " 300") + Record("John Doe", kToday, " 100"));
}

TEST(Game, QuittingAtTurnTwelveSavesTheAccountAndLogsTheTurn) {
  auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
  GoldenCoins coins;
  // Eleven wins of $5 bring the account from 100 to 155. On the twelfth turn a wager is entered
  // but the call is answered with s, so that wager is neither won nor lost, and the log names turn
  // 12 as the one being played.
  std::string typed = kNewPlayerToFirstTurn + coins.Typed(11, "5", true) + "5\rs\r";
  board->caller.TypeAt(0ms, typed);
  EXPECT_EQ(board->Run(), 0);
  EXPECT_THAT(board->caller.Received(), HasSubstr("\r\nYou Quit...\r\n"));
  EXPECT_EQ(board->LogLines().back(), "\"OUT: 14:30 Quit Playing At Hand # 12\"");
  EXPECT_EQ(board->Lines(kScoreFileName).back(), RecordText("John Doe", kToday, " 155"));
}

TEST(Game, LeavingForTheMenuAndResumingAtTheNextTurn) {
  auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
  GoldenCoins coins;
  std::string typed = kNewPlayerToFirstTurn + coins.Typed(4, "10", false);
  // Five losses are played, the last one answered with n to go back to the menu. Choice 1 then
  // shows the lucky coin a second time, but the count of turns goes on at 6: visiting the menu
  // must not hand out a fresh set of fifteen.
  typed += coins.Typed(1, "10", false, "n") + "1\r\r" + "0\rs\r";
  board->caller.TypeAt(0ms, typed);
  EXPECT_EQ(board->Run(), 0);
  const std::string& received = board->caller.Received();
  EXPECT_EQ(Count(received, "Now where is that lucky coin of mine?.......Ah!  Found it."), 2u);
  EXPECT_THAT(received, HasSubstr("This is turn [ 6] out of 15 allowed today."));
  EXPECT_THAT(received, Not(HasSubstr("This is turn [ 7]")));
  EXPECT_EQ(board->LogLines().back(), "\"OUT: 14:30 Quit Playing At Hand # 6\"");
}

TEST(Game, DoubleOrNothingOfferNeedsAProfitOfOneHundred) {
  for (const auto& [firstWager, offered] :
       std::vector<std::pair<std::string, bool>>{{"100", true}, {"99", false}}) {
    auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
    GoldenCoins coins;
    std::string typed = kNewPlayerToFirstTurn + coins.Typed(1, firstWager, true);
    typed += coins.Typed(14, "0", true) + "n\r" + "n\r";
    board->caller.TypeAt(0ms, typed);
    EXPECT_EQ(board->Run(), 0);
    const std::string& received = board->caller.Received();
    EXPECT_EQ(received.find("How about Double or Nothing for your whole wad?") != std::string::npos,
              offered)
        << firstWager;
    EXPECT_THAT(received, HasSubstr("Game Complete..."));
    EXPECT_EQ(board->door().exitReason, ExitReason::kGameComplete);
  }
}

TEST(Game, DoubleOrNothingWonAndLost) {
  for (bool win : {true, false}) {
    auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
    GoldenCoins coins;
    std::string typed = kNewPlayerToFirstTurn + coins.Typed(1, "100", true);
    typed += coins.Typed(14, "0", true);
    // The coins of the deciding toss are the next pair after the fifteen turns, so they must be
    // taken only once both Typed() calls have moved past those turns. Taking them earlier would
    // give the call for the wrong toss.
    GoldenCoins::Turn last = coins.NextTurn();
    // The bare Enter accepts the offer. The whole account of $200 is the wager, so it ends at
    // either $400 or $0.
    typed += "\r" + (win ? last.winningCall() : last.losingCall()) + "\rn\r";
    board->caller.TypeAt(0ms, typed);
    EXPECT_EQ(board->Run(), 0);
    const std::string& received = board->caller.Received();
    EXPECT_THAT(received, HasSubstr("Ok John, this is for Double or Nothing.\r\n"
                                    "Your wager is $200.\r\n"));
    if (win) {
      EXPECT_THAT(received, HasSubstr("You win ==> $400 !!!\r\n"));
      EXPECT_EQ(board->Lines(kScoreFileName).back(), RecordText("John Doe", kToday, " 400"));
    } else {
      EXPECT_THAT(received, HasSubstr("You lose everything!\r\n"));
      EXPECT_THAT(received, HasSubstr("You end today with $0\r\n"));
    }
    // Losing everything here still counts as a completed game. The bankrupt ending belongs to a
    // zero account met at the wager prompt.
    EXPECT_EQ(board->door().exitReason, ExitReason::kGameComplete);
    EXPECT_EQ(board->LogLines().back(), "\"OUT: 14:30 Game Complete\"");
  }
}

TEST(Game, WagerRules) {
  struct Case {
    std::string wager;
    std::string message;  // empty when the wager is accepted
  };
  // The limit applies to the length as well as the amount: "050 " and "0050" are worth only 50 but
  // have four characters and are refused. A minus sign is refused even for -.5, whose whole part
  // is zero. A fraction, letters and an empty line are accepted as wagers and lead on to the call.
  const std::vector<Case> cases = {
      {"100", ""},
      {"101", "\r\nHouse limit is $100\r\n\r\nPress [ENTER] to continue..."},
      {"050 ", "\r\nHouse limit is $100"},
      {"0050", "\r\nHouse limit is $100"},
      {"-5", "Get serious, no minus bets.\r\nTry again...\r\n\r\nPress [ENTER]"},
      {"-.5", "Get serious, no minus bets."},
      {"1.9", ""},
      {"abc", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
    board->caller.TypeAt(0ms, kNewPlayerToFirstTurn + c.wager + "\r");
    // After the wager: either the call prompt or, refused, the wager prompt again.
    board->keyboard.PressAt(60s, ExtendedKey(kScanF10));
    board->Run();
    const std::string& received = board->caller.Received();
    if (c.message.empty()) {
      EXPECT_THAT(received, HasSubstr("What is your choice? [O]DD  [E]VEN  [S]TOP:==> "))
          << c.wager;
    } else {
      EXPECT_THAT(received, HasSubstr(c.message)) << c.wager;
      EXPECT_THAT(received, Not(HasSubstr("What is your choice?"))) << c.wager;
    }
  }
}

TEST(Game, TodaysTerminalKeysAtTheWagerPrompt) {
  // DEL is the usual Backspace; a cursor key and a function key, the first split across two
  // reads, are no typed text. Either fault would make the wager four characters: refused.
  auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
  // The coins are needed because the wager must be won to show its value: an account of 150 at the
  // end proves that exactly 50 was read.
  GoldenCoins coins;
  // The keys spell 1, DEL, 5, the start of a cursor key, then 10 ms later its end, 0, a function
  // key and Enter, which leaves "50". The literal is broken after \x7f because a hex escape takes
  // in every hex digit after it, and the 5 would become part of it.
  board->caller.TypeAt(0ms, kNewPlayerToFirstTurn + "1\x7f" + "5\x1b[");
  board->caller.TypeAt(10ms, "A0\x1bOP\r" + coins.NextTurn().winningCall() + "\rn\r4\r");
  EXPECT_EQ(board->Run(), 0);
  EXPECT_THAT(board->caller.Received(), HasSubstr("Enter Wager:==>1\b \b50\r\n"));
  EXPECT_THAT(board->caller.Received(), Not(HasSubstr("House limit")));
  EXPECT_EQ(board->Lines(kScoreFileName).back(), RecordText("John Doe", kToday, " 150"));
}

TEST(Game, WagersAboveTheAccountAndTheAccountAtZero) {
  auto poor = FakeBoard::RemoteCaller("John Doe", "MONO");
  poor->WriteScores({{"", "12-01-2026", ""}, {"John Doe", "12-20-2026", " 30"}});
  // With $30 in the account, 31 is within the house limit but above the funds, so the second
  // refusal applies. The bare Enter leaves that message, and 30, the whole account, is then
  // accepted.
  poor->caller.TypeAt(0ms, kReturningPlayerToFirstTurn + "31\r\r30\r");
  poor->keyboard.PressAt(60s, ExtendedKey(kScanF10));
  poor->Run();
  EXPECT_THAT(poor->caller.Received(),
              HasSubstr("Sorry, insufficient funds.\r\nYou only have $30\r\n\r\n"));
  EXPECT_THAT(poor->caller.Received(), HasSubstr("What is your choice?"));

  // Losing everything on one turn: the next wager of 0 is the bankrupt ending.
  auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
  GoldenCoins coins;
  // The first turn loses all $100. The account is saved as 0, which is the state that the bankrupt
  // screen of a later day starts from.
  board->caller.TypeAt(0ms, kNewPlayerToFirstTurn + coins.Typed(1, "100", false) + "0\r");
  EXPECT_EQ(board->Run(), 0);
  EXPECT_THAT(
      board->caller.Received(),
      HasSubstr("\r\nYou are Bankrupt !!!\r\n\r\n=======================================\r\n"));
  EXPECT_EQ(board->LogLines().back(), "\"OUT: 14:30 Bankrupt\"");
  EXPECT_EQ(board->Lines(kScoreFileName).back(), RecordText("John Doe", kToday, " 0"));
}

TEST(Game, CallsAreJudgedOnTheirFirstLetter) {
  auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
  GoldenCoins coins;
  GoldenCoins::Turn first = coins.NextTurn();
  // An empty line and a word that starts with neither letter ask again.
  const std::string call = first.winningCall() == "o" ? "Oddly" : "eVEN";
  board->caller.TypeAt(0ms, kNewPlayerToFirstTurn + "10\r\rxyz\r" + call + "\rn\r4\r");
  EXPECT_EQ(board->Run(), 0);
  const std::string& received = board->caller.Received();
  // Once for the turn itself, once after the empty line and once after "xyz". The answers are
  // refused without costing a turn or the wager.
  EXPECT_EQ(Count(received, "What is your choice?"), 3u);
  EXPECT_THAT(received, HasSubstr("You win ==> $10 !!!\r\n\r\n\r\n"));
  EXPECT_EQ(board->Lines(kScoreFileName).back(), RecordText("John Doe", kToday, " 110"));
}

TEST(Game, EvenCalledWithDifferentCoinsHasOneMoreEmptyLine) {
  // Find a turn whose coins differ, within the first few.
  GoldenCoins coins;
  int turnsBefore = 0;
  GoldenCoins::Turn turn = coins.NextTurn();
  // Two different coins make the toss odd, so a call of even loses. Each pair of equal coins
  // skipped here is a turn the caller must really play before the one under test.
  while (turn.callerCoin == turn.houseCoin) {
    turn = coins.NextTurn();
    ++turnsBefore;
  }
  auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
  // The first GoldenCoins has already moved past the turn that was found, so a second one starts
  // again from the first toss. It plays the skipped turns at a wager of 0, and the next wager of
  // $1 is then placed on the differing coins.
  GoldenCoins replay;
  board->caller.TypeAt(
      0ms, kNewPlayerToFirstTurn + replay.Typed(turnsBefore, "0", true) + "1\re\rs\r" + "s\r");
  board->Run();
  EXPECT_THAT(board->caller.Received(),
              HasSubstr("The toss is ODD!\r\n\r\n\r\nYou Lose ==> $1\r\n"));
}

TEST(Game, ListingOfTwentyTwoPlayersOverTwoPages) {
  std::vector<std::vector<std::string>> records = {{"", "12-01-2026", ""}};
  // The scores rise with the number, the reverse of the listing's order, so the door has to sort:
  // Player 22 comes first and Player 3 twentieth. With 22 players the last one falls alone on the
  // second page, after the pause that follows row 21.
  for (int i = 1; i <= 22; ++i) {
    records.push_back({"Player " + std::to_string(i), "12-20-2026", NumberText(i * 1000)});
  }
  auto board = FakeBoard::RemoteCaller("Player 3", "MONO");
  board->WriteScores(records);
  // Title, champion, statistics, listing, first page, second page, leave.
  board->caller.TypeAt(0ms, "\r\r\r2\r\r\r4\r");
  EXPECT_EQ(board->Run(), 0);
  const std::string& received = board->caller.Received();
  const std::string head =
      "\r\n                          Quarrigan\r\n                       "
      "=======================\r\n"
      "        Name                    Score          Last Played\r\n";
  EXPECT_THAT(received, HasSubstr(head + " 1. Player 22                    $22,000        "
                                         "12-20-2026\r\n"));
  EXPECT_THAT(received, HasSubstr("21. Player 2                      $2,000        12-20-2026\r\n"
                                  "\r\nPress [ENTER] to continue...\r\n"
                                  "22. Player 1                      $1,000        12-20-2026\r\n"
                                  "\r\nPress [ENTER] to continue..."));
  // The caller's own row shows today's date and the account as loaded.
  EXPECT_THAT(received, HasSubstr("20. Player 3                      $3,000        12-22-2026"));
  // The column heads belong to the first page only; the second goes straight on with row 22.
  EXPECT_EQ(Count(received, "        Name  "), 1u);
}

TEST(Game, FailedSaveLeavesTheOldScoreFileWhole) {
  for (const char* failing : {"write", "rename", "fsync"}) {
    auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
    board->WriteScores({{"", "12-01-2026", ""}, {"John Doe", "12-20-2026", " 250"}});
    const std::string before = board->ReadFile(kScoreFileName);
    // The hook returns an errno value to make an operation fail and 0 to let it through. It
    // matches any path containing the score file's name and only the one operation under test, so
    // the logs are still written and can be checked afterwards.
    board->files().SetFaultHook([failing](const char* operation, const std::string& path) {
      return std::strcmp(operation, failing) == 0 && path.find(kScoreFileName) != std::string::npos
                 ? ENOSPC
                 : 0;
    });
    board->caller.TypeAt(0ms, "\r\r\r4\r");
    EXPECT_EQ(board->Run(), 1) << failing;
    // Whichever step fails, the previous contents must survive in full. A save that overwrote the
    // file in place could not promise this when the write itself fails.
    EXPECT_EQ(board->ReadFile(kScoreFileName), before) << failing;
    EXPECT_THAT(board->ErrorLogLines(),
                ElementsAre(HasSubstr("ERROR 61 on"), AllOf(StartsWith("  Quarr.dat"),
                                                            EndsWith(std::string(": ") + failing +
                                                                     ": No space left on device"))))
        << failing;
    EXPECT_THAT(board->caller.Received(), HasSubstr("Updating Records...\r\n"
                                                    "Please notify SYSOP, Program failure in "
                                                    "Quarrigan\r\nError  61\r\n"));
    // The visit is still logged as ended, but with no reason after the time, since the failure cut
    // the normal exit short. The top ten files are not written either.
    EXPECT_EQ(board->LogLines().back(), "\"OUT: 14:30 \"");
    EXPECT_FALSE(board->Exists("TOP10.ANS"));
  }
}

TEST(Game, DoubleQuoteInTheCallersNameBecomesAnApostrophe) {
  auto board = FakeBoard::RemoteCaller("Bob \"Ace\" Smith", "MONO");
  board->caller.TypeAt(0ms, "\r\r\r\r4\r");
  EXPECT_EQ(board->Run(), 0);
  // Fields in the score file stand between double quotes, so one inside a name would end its field
  // early. The apostrophes keep the record at three fields.
  EXPECT_EQ(board->ReadFile(kScoreFileName),
            Record("", "12-01-2026", "") + Record("Bob 'Ace' Smith", kToday, " 100"));
}

}  // namespace
}  // namespace quarrigan

namespace quarrigan {
namespace {

// The coins a caller saw, in order: H for heads, T for tails.
std::string CoinsSeen(const std::string& received) {
  std::string coins;
  for (std::size_t at = received.find_first_of("HT"); at != std::string::npos;
       at = received.find_first_of("HT", at + 1)) {
    // Capital H and T also begin other words of the output, such as "House", so a hit counts only
    // when the full word HEADS or TAILS stands there. A hit near the end of the text is harmless,
    // as compare() stops at the end of the string.
    if (received.compare(at, 5, "HEADS") == 0 || received.compare(at, 5, "TAILS") == 0) {
      coins += received[at];
    }
  }
  return coins;
}

// Doors started in the same second on two nodes toss different coins; node 1, and a visit
// whose node is not known, toss the classic ones.
TEST(GameCoins, EachNodeTossesItsOwnCoinsAndNodeOneTheClassicOnes) {
  // Fifteen turns of two coins each make the thirty tosses of a full day.
  const std::string classic(kCoinsOfTheDay.substr(0, 30));
  std::vector<std::string> others;
  for (const char* node : {"", "1", "01", "2", "3", "12"}) {
    SCOPED_TRACE(std::string("node ") + node);
    auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
    // With an empty string the node is left as the launch settings have it, which is the case of a
    // visit whose node is not known.
    if (*node != '\0') board->launch.node = node;
    std::string typed = kNewPlayerToFirstTurn;
    // One line answers three prompts, with semicolons between the answers: wager 0, call even,
    // play on. The fixed call may win or lose, which does not matter with nothing at stake, so the
    // same keys suit every node's coins.
    for (int turn = 1; turn <= 15; ++turn) typed += "0;e;y\r";
    board->caller.TypeAt(0ms, typed + "n\r");
    EXPECT_EQ(board->Run(), 0);
    EXPECT_EQ(board->door().exitReason, ExitReason::kGameComplete);
    const std::string coins = CoinsSeen(board->caller.Received());
    EXPECT_EQ(coins.size(), classic.size());
    const std::string_view number = node;
    if (number.empty() || number == "1" || number == "01") {
      EXPECT_EQ(coins, classic);
    } else {
      EXPECT_NE(coins, classic);
      // Nodes 2, 3 and 12 must differ from each other as well as from the classic coins, so each
      // new sequence is held against those already collected.
      for (const std::string& other : others) EXPECT_NE(coins, other);
      others.push_back(coins);
    }
  }
}

TEST(GameMoney, StoredAmountsAreClampedAndWinsSaturate) {
  // Beyond the 32-bit range when loaded, then a win on top of the largest account.
  auto rich = FakeBoard::RemoteCaller("John Doe", "MONO");
  // The stored amount is cut to 2147483647, the largest signed 32-bit value, on loading. Winning
  // $100 more must leave it there; a plain addition would overflow.
  rich->WriteScores({{"", "12-01-2026", ""}, {"John Doe", "12-20-2026", " 99999999999"}});
  GoldenCoins coins;
  rich->caller.TypeAt(0ms, kReturningPlayerToFirstTurn + coins.Typed(1, "100", true, "n") + "4\r");
  EXPECT_EQ(rich->Run(), 0);
  EXPECT_EQ(rich->Lines(kScoreFileName).back(), RecordText("John Doe", kToday, " 2147483647"));

  // Double or nothing won on an account that doubling would take past the range.
  auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
  // The first win makes this 2147483100, still in range and exactly the profit of 100 that brings
  // the offer. Doubling would give 4294966200, so the saved account stops at 2147483647.
  board->WriteScores({{"", "12-01-2026", ""}, {"John Doe", "12-20-2026", " 2147483000"}});
  GoldenCoins replay;
  std::string typed = kReturningPlayerToFirstTurn + replay.Typed(1, "100", true);
  typed += replay.Typed(14, "0", true);
  typed += "\r" + replay.NextTurn().winningCall() + "\rn\r";
  board->caller.TypeAt(0ms, typed);
  EXPECT_EQ(board->Run(), 0);
  EXPECT_EQ(board->door().exitReason, ExitReason::kGameComplete);
  EXPECT_EQ(board->Lines(kScoreFileName).back(), RecordText("John Doe", kToday, " 2147483647"));
}

}  // namespace
}  // namespace quarrigan

namespace quarrigan {
namespace {

TEST(GameHangUp, CarrierLostMidGameSavesTheAccountAsLastSettled) {
  auto board = FakeBoard::RemoteCaller("John Doe", "COLOR");
  GoldenCoins coins;
  // Two wins of $25 are settled, giving 150. The final 4 is typed without Enter, so the third
  // wager is unfinished when the carrier drops and must not touch the account.
  board->caller.TypeAt(0ms, kNewPlayerToFirstTurn + coins.Typed(2, "25", true) + "4");
  board->caller.DropCarrierAt(30s);
  EXPECT_EQ(board->Run(), 0);
  EXPECT_EQ(board->door().exitReason, ExitReason::kCarrierDropped);
  // Nothing goes to the caller once the carrier is gone; the exit still saves.
  EXPECT_THAT(board->caller.Received(), EndsWith(ansi::kWhite + "4"));
  EXPECT_EQ(board->Lines(kScoreFileName).back(), RecordText("John Doe", kToday, " 150"));
  EXPECT_EQ(board->LogLines().back(), "\"OUT: 14:30 Carrier Dropped\"");
  EXPECT_THAT(board->ScreenText(), HasSubstr("Carrier Dropped !!!"));
  EXPECT_THAT(board->ScreenText(), HasSubstr("Updating Records..."));
  // The door must leave the Data Terminal Ready line raised when it exits, even after the carrier
  // is lost.
  EXPECT_EQ(board->caller.ControlByte() & kDataTerminalReady, kDataTerminalReady);
}

}  // namespace
}  // namespace quarrigan
