// The rank column of the score listing and the bulletins: four characters for ranks 1 to 99.
#include "visit/rank_text.h"

#include "runtime/text.h"

namespace quarrigan {

// Ranks of two digits drop the sign blank so that every rank keeps the column's width.
std::string RankText(int rank) {
  const std::string number = rank >= 10 ? TrimLeft(NumberText(rank)) : NumberText(rank);
  return number + ". ";
}

}  // namespace quarrigan
