// Game turn.
#include "game/game_turn.h"

#include <cstdint>
#include <limits>
#include <string>

#include "game/entry_flow.h"
#include "game/random_generator.h"
#include "runtime/text.h"
#include "term/line_editor.h"
#include "term/output.h"

namespace quarrigan {

namespace {

// Plays the day's coin-toss turns and settles each on the caller's account. For each turn PlayGame
// tosses the caller's coin, reads the wager and the call, and lets Reveal toss the house coin and
// decide the winner. A Turn carries one toss, while the money and the turn number live in the Door
// and outlast it. Stopping early returns to the menu with the next turn remembered; after the last
// turn EndOfDay either closes the visit or offers double or nothing. Quitting, bankruptcy and a
// completed game leave through EndVisit and do not return.
constexpr char kDoubleHorizontal = '\xCD';
constexpr std::int16_t kTurnsPerDay = 15;
constexpr std::int32_t kHouseLimit = 100;
constexpr std::int32_t kDoubleOrNothingProfit = 100;

const std::string kRuleLine(50, kDoubleHorizontal);
const std::string kClosingLine(39, '=');

// One turn's coins, call and stake.
struct Turn {
  std::string callerCoin;
  std::string houseCoin;
  std::string callLetter;
  // Stays zero in double or nothing, where the stake is the whole account.
  std::int32_t wager = 0;
  bool won = false;
};

// Accounts saturate at the largest 32-bit value instead of wrapping into a negative one.
std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
  // Widened before adding, since a 32-bit sum could overflow: 2147483600 + 100 is held exactly
  // here and then clamped to 2147483647.
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  return ClampToInt32(sum);
}

std::string FirstCapital(const std::string& text) { return Left(Capitals(text), 1); }

// Expects a wager that ReadWager has already turned down, so the last branch can only mean a
// negative one. The house limit is tested first: a bet of $150 from an account of $50 gets the
// limit message, not the one about funds.
void RefuseWager(Door& d, std::int32_t wager) {
  if (wager > kHouseLimit) {
    NewLine(d);
    PrintWhite(d, "House limit is ");
    PrintRed(d, "$100");
  } else if (wager > d.money) {
    PrintWhite(d, "Sorry, insufficient funds.");
    NewLine(d);
    PrintYellow(d, "You only have ");
    PrintGreen(d, DollarsOf(d.money));
  } else {
    PrintWhite(d, "Get serious, no minus bets.");
    NewLine(d);
    PrintYellow(d, "Try again...");
  }
  NewLine(d);
  NewLine(d);
  PressEnter(d);
}

// Asks until the wager lies between zero and the smaller of $100 and the account, both ends
// included. PlayGame relies on this when it subtracts a loss.
std::int32_t ReadWager(Door& d) {
  for (;;) {
    NewLine(d);
    PrintWhite(d, "(");
    PrintRed(d, "$100 Maximum");
    PrintWhite(d, ") ");
    PrintGreen(d, "Enter Wager:==>");
    PrintWhite(d);
    ReadLine(d);
    // More than three characters count as 101 without being converted, so "1000" and also "50.0"
    // are refused as over the limit. Floor rounds down: 9.5 becomes 9, and -.5 becomes -1, which
    // is refused instead of passing as zero.
    const std::int32_t wager = d.inputText.size() > 3
                                   ? kHouseLimit + 1
                                   : static_cast<std::int32_t>(Floor(TextNumber(d.inputText)));
    if (wager > kHouseLimit || wager > d.money || wager < 0) {
      RefuseWager(d, wager);
      continue;
    }
    NewLine(d);
    return wager;
  }
}

[[noreturn]] void Quit(Door& d) {
  NewLine(d);
  PrintRed(d, "You Quit...");
  NewLine(d);
  EndVisit(d, ExitReason::kQuitPlaying);
}

// Returns "O" or "E"; "S" ends the visit.
std::string ReadCall(Door& d) {
  for (;;) {
    PrintGreen(d, "What is your choice? [");
    PrintYellow(d, "O");
    PrintGreen(d, "]DD  [");
    PrintYellow(d, "E");
    PrintGreen(d, "]VEN  [");
    PrintRed(d, "S");
    PrintGreen(d, "]TOP:==> ");
    PrintRed(d);
    ReadLine(d);
    d.inputText = Capitals(d.inputText);
    // Only the first letter counts, so "even" works as "E". An empty line or another letter asks
    // again.
    const std::string call = Left(d.inputText, 1);
    if (call == "S") Quit(d);
    if (call == "O" || call == "E") return call;
  }
}

// Needs the caller's coin and call already in the turn. The house coin is tossed only here, after
// the call has been made.
void Reveal(Door& d, Turn& turn) {
  turn.houseCoin = TossCoin(d);
  PrintRed(d, kRuleLine);
  NewLine(d);
  NewLine(d);
  PrintYellow(d, "My Coin is.....");
  PrintRed(d, turn.houseCoin);
  NewLine(d);
  NewLine(d);
  const bool coinsEqual = turn.callerCoin == turn.houseCoin;
  PrintCyan(d, coinsEqual ? "The toss is EVEN!" : "The toss is ODD!");
  NewLine(d);
  // The call wins when it agrees with the coins. HEADS against TAILS is odd: for "O" both sides
  // are false, so it wins; for "E" they differ, so it loses.
  turn.won = (turn.callLetter == "E") == coinsEqual;
  if (turn.callLetter == "E" && !coinsEqual) NewLine(d);
  NewLine(d);
}

void ShowWin(Door& d, std::int32_t amount) {
  PrintCyan(d, "You win ==> ");
  PrintWhite(d, DollarsOf(amount));
  PrintCyan(d, " !!!");
  NewLine(d);
}

[[noreturn]] void GameComplete(Door& d) {
  PrintMagenta(d, "Game Complete...");
  NewLine(d);
  NewLine(d);
  PrintCyan(d, "You end today with ");
  PrintGreen(d, DollarsOf(d.money));
  NewLine(d);
  EndVisit(d, ExitReason::kGameComplete);
}

[[noreturn]] void Bankrupt(Door& d) {
  NewLine(d);
  PrintCyan(d, "You are ");
  PrintRed(d, "Bankrupt");
  PrintCyan(d, " !!!");
  NewLine(d);
  NewLine(d);
  PrintWhite(d, kClosingLine);
  NewLine(d);
  EndVisit(d, ExitReason::kBankrupt);
}

// The caller's coin must already be tossed. No wager is read, as the whole account is at stake.
[[noreturn]] void PlayDoubleOrNothing(Door& d, Turn& turn) {
  PrintGreen(d, "Ok ");
  PrintGreen(d, d.firstName);
  PrintGreen(d, ", this is for Double or Nothing.");
  NewLine(d);
  PrintGreen(d, "Your wager is ");
  PrintGreen(d, DollarsOf(d.money));
  PrintGreen(d, ".");
  NewLine(d);
  PrintGreen(d, "Your coin is..... ");
  PrintRed(d, turn.callerCoin);
  NewLine(d);
  turn.callLetter = ReadCall(d);
  Reveal(d, turn);
  if (turn.won) {
    // Adding the account to itself doubles it, up to the 32-bit limit. The amount then shown is
    // the new account, not the gain: $250 at stake shows as $500.
    d.money = SaturatingAdd(d.money, d.money);
    ShowWin(d, d.money);
  } else {
    // The visit still ends as a completed game; IdentifyPlayer gives the player a new $100 on a
    // later day.
    d.money = 0;
    PrintCyan(d, "You lose everything!");
    NewLine(d);
  }
  NewLine(d);
  PrintWhite(d, kClosingLine);
  NewLine(d);
  NewLine(d);
  GameComplete(d);
}

// Returns true when the caller wants another turn.
bool AskTryAgain(Door& d) {
  PrintRed(d, "Do you wish to try again? ([");
  PrintYellow(d, "Y");
  PrintRed(d, "],n):==>");
  ReadLine(d);
  d.inputText = Capitals(d.inputText);
  // Anything but an N means yes, including a bare Enter, in keeping with the bracketed Y in the
  // prompt.
  return Left(d.inputText, 1) != "N";
}

// Returns only if the caller accepts; an N ends the visit with the account as it stands.
void OfferDoubleOrNothing(Door& d) {
  ClearScreens(d);
  NewLine(d);
  NewLines(d, 2);
  PrintWhite(d, "Ok, so you had a streak of good luck this time.");
  NewLine(d);
  PrintWhite(d, "I'm going to give you one chance to let me win it back.");
  NewLine(d);
  PrintWhite(d, "How about Double or Nothing for your whole wad?");
  NewLine(d);
  NewLine(d);
  PrintRed(d, "Double or Nothing? ([");
  PrintYellow(d, "Y");
  PrintRed(d, "],n)");
  ReadLine(d);
  if (FirstCapital(d.inputText) == "N") GameComplete(d);
}

[[noreturn]] void EndOfDay(Door& d) {
  // Measured from the amount noted on the statistics screen. Starting at $100, an account of $199
  // ends the game, and one of $200 brings the offer.
  const std::int64_t profit = static_cast<std::int64_t>(d.money) - d.moneyAtStart;
  if (profit < kDoubleOrNothingProfit) GameComplete(d);
  OfferDoubleOrNothing(d);
  Turn turn;
  ClearScreens(d);
  NewLine(d);
  turn.callerCoin = TossCoin(d);
  PlayDoubleOrNothing(d, turn);
}

}  // namespace

std::string TossCoin(Door& d) {
  std::int16_t draw = 0;
  // Each toss takes five draws and keeps the last, so changing the count would change which coins
  // follow from a given generator state.
  for (int i = 0; i < 5; ++i) draw = RandomRange(d.random, 0, 1);
  return draw == 0 ? "HEADS" : "TAILS";
}

void PlayGame(Door& d) {
  // Zero means that no turn has been remembered yet. A caller who stopped after turn 4 has 5 here
  // and goes on from there.
  if (d.rememberedTurn == 0) d.rememberedTurn = 1;
  d.turn = d.rememberedTurn;
  ClearScreens(d);
  NewLines(d, 6);
  PrintCyan(d, "Now where is that lucky coin of mine?.......Ah!");
  PrintCyan(d, "  Found it.");
  NewLines(d, 14);
  PressEnter(d);

  for (;;) {
    Turn turn;
    SetDoing(d, "turn " + std::to_string(d.turn));
    ClearScreens(d);
    NewLine(d);
    turn.callerCoin = TossCoin(d);
    NewLine(d);
    PrintRed(d, "This is turn [");
    PrintYellow(d, NumberText(d.turn));
    PrintRed(d, "] out of 15 allowed today.");
    NewLine(d);
    NewLine(d);
    PrintGreen(d, "You have ");
    PrintGreen(d, DollarsOf(d.money));
    PrintGreen(d, " available for betting.");
    NewLine(d);
    NewLine(d);
    PrintGreen(d, "Your coin ");
    PrintGreen(d, d.firstName);
    PrintGreen(d, ", is.....");
    PrintRed(d, turn.callerCoin);
    NewLine(d);

    turn.wager = ReadWager(d);
    // An account of zero can only get past ReadWager with a wager of zero, and is stopped here
    // before a call is asked for.
    if (d.money <= 0) Bankrupt(d);
    turn.callLetter = ReadCall(d);
    Reveal(d, turn);
    if (turn.won) {
      d.money = SaturatingAdd(d.money, turn.wager);
      ShowWin(d, turn.wager);
    } else {
      // Cannot take the account below zero, because ReadWager accepts no wager larger than it.
      d.money -= turn.wager;
      PrintCyan(d, "You Lose ==> ");
      PrintWhite(d, DollarsOf(turn.wager));
      NewLine(d);
    }
    NewLine(d);
    NewLine(d);

    const bool again = AskTryAgain(d);
    // Counted up before either test, so the value remembered is the next turn to play. After turn
    // 15 it reaches 16 and the day ends whatever the answer was.
    ++d.turn;
    if (d.turn > kTurnsPerDay) EndOfDay(d);
    if (!again) {
      d.rememberedTurn = d.turn;
      return;
    }
  }
}

}  // namespace quarrigan
