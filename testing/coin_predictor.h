// Tells a test which coins a visit will toss: the door's generator, seeded as start-up seeds it.
#pragma once

#include <string>

#include "game/random_generator.h"

namespace quarrigan {

class CoinPredictor {
 public:
  // The seed is the start-up's date and time texts, for example "12-22-202614:30:00".
  explicit CoinPredictor(const std::string& seedText);

  // The next coin, drawn as the door draws it.
  std::string Toss();

  // The caller's coin and the house's coin of the next turn, and the call that wins it.
  struct Turn {
    std::string callerCoin, houseCoin;
    std::string winningCall() const { return callerCoin == houseCoin ? "e" : "o"; }
    std::string losingCall() const { return callerCoin == houseCoin ? "o" : "e"; }
  };
  Turn NextTurn();

 private:
  RandomState state_;
};

}  // namespace quarrigan
