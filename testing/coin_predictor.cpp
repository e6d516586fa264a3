// Coin prediction for tests.
#include "testing/coin_predictor.h"

namespace quarrigan {

// Replays the door's generator from the same seed; draws must match the door's in number and
// order, or later predictions drift.
CoinPredictor::CoinPredictor(const std::string& seedText) { SeedRandom(state_, seedText); }

std::string CoinPredictor::Toss() {
  std::int16_t draw = 0;
  // Only the fifth draw decides the coin.
  for (int i = 0; i < 5; ++i) draw = RandomRange(state_, 0, 1);
  return draw == 0 ? "HEADS" : "TAILS";
}

CoinPredictor::Turn CoinPredictor::NextTurn() {
  Turn turn;
  turn.callerCoin = Toss();
  turn.houseCoin = Toss();
  return turn;
}

}  // namespace quarrigan
