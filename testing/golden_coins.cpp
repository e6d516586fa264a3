// Golden coins for tests.
#include "testing/golden_coins.h"

#include <stdexcept>

namespace quarrigan {

std::string GoldenCoins::Toss() {
  if (next_ >= kCoinsOfTheDay.size()) throw std::out_of_range("no more golden coins");
  return kCoinsOfTheDay[next_++] == 'H' ? "HEADS" : "TAILS";
}

GoldenCoins::Turn GoldenCoins::NextTurn() {
  Turn turn;
  // The caller's coin must be taken first: both come from one sequence, and swapping the two would
  // shift every later turn.
  turn.callerCoin = Toss();
  turn.houseCoin = Toss();
  return turn;
}

std::string GoldenCoins::Typed(int count, const std::string& wager, bool win,
                               const std::string& again) {
  std::string typed;
  for (int i = 0; i < count; ++i) {
    const Turn turn = NextTurn();
    // The first turn is tails and heads, which differ, so a winning turn at "100" is typed as
    // "100;o;y\r".
    typed += wager + ";" + (win ? turn.winningCall() : turn.losingCall()) + ";" + again + "\r";
  }
  return typed;
}

}  // namespace quarrigan
