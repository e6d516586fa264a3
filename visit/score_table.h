// The month's score table: slot 1 is last month's champion and the day the table started,
// slots 2 to tableCount are the players, best first after every save.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quarrigan {

struct ScoreEntry {
  std::string name;
  std::string date;   // MM-DD-YYYY
  std::string score;  // NumberText of the account, " 100" for 100 dollars
};

struct ScoreTable {
  static constexpr int kHeaderSlot = 1;
  static constexpr int kFirstPlayerSlot = 2;
  static constexpr int kLastSlot = 51;  // slot 0 is never used
  std::array<ScoreEntry, kLastSlot + 1> slots{};
  std::int16_t tableCount = 1;  // the highest slot in use; 1 means no player
  std::int16_t tableFull = 0;   // 1 when the file as last loaded filled slot 51
};

// The table a score file's contents hold, every field cleaned of control bytes.
ScoreTable ReadScoreTable(const std::string& contents);

// The file's contents for a table: the header record, then the players.
std::string ScoreFileText(const ScoreTable& table);

// Orders the players by score value, highest first; equal values keep their order.
void SortScores(ScoreTable& table);

// Takes out every player's entry that match accepts, the others keeping their order; returns
// the entries taken out.
std::vector<ScoreEntry> TakeOutPlayers(ScoreTable& table,
                                       const std::function<bool(const ScoreEntry&)>& match);

}  // namespace quarrigan
