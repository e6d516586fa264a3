// The rank column of the score listing and the bulletins: four characters for ranks 1 to 99.
#pragma once

#include <string>

namespace quarrigan {

// " 1. " to " 9. ", then "10. " and on.
std::string RankText(int rank);

}  // namespace quarrigan
