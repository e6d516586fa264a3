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
  turn.callerCoin = Toss();
  turn.houseCoin = Toss();
  return turn;
}

}  // namespace quarrigan
