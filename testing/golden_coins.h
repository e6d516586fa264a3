// The coins a visit tosses, known in advance so that a test can script winning and losing
// calls without asking the door's own generator.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quarrigan {

// The coins of a visit started on 12-22-2026 at 14:30:00 (the fake board's clock), in the
// order they are tossed: each turn the caller's coin, then the house's. H heads, T tails.
// Worked out once from the generator's written definition, apart from its code.
inline constexpr std::string_view kCoinsOfTheDay = "THHTHTHTTTHHHTHTTHHTTTTHTTHTTHTTHHHHHHHH";

// Walks through kCoinsOfTheDay turn by turn.
class GoldenCoins {
 public:
  struct Turn {
    std::string callerCoin, houseCoin;  // "HEADS" or "TAILS", as the caller sees them
    std::string winningCall() const { return callerCoin == houseCoin ? "e" : "o"; }
    std::string losingCall() const { return callerCoin == houseCoin ? "o" : "e"; }
  };
  // Throws std::out_of_range past the last known coin.
  Turn NextTurn();
  // The next count turns typed as stacked answers: the wager, the winning or the losing call,
  // and the answer to "try again".
  std::string Typed(int count, const std::string& wager, bool win, const std::string& again = "y");

 private:
  std::string Toss();
  std::size_t next_ = 0;
};

}  // namespace quarrigan
