// The contents of the two Top 10 bulletins: an ANSI box in colour and a plain-text list.
#pragma once

#include <string>
#include <string_view>

#include "visit/score_table.h"

namespace quarrigan {

// The title in capitals, one blank between letters and two where words meet.
std::string SpacedTitle(std::string_view titleText);

// The number of ranks the bulletins show.
inline constexpr int kBulletinRanks = 10;

// The whole ANSI bulletin, 19 lines, each ended by CR LF. More ranks than the bulletin's ten
// (a listing of every player) lengthen the box, and the heading says how many.
std::string AnsiBulletinText(const ScoreTable& table, std::string_view titleText,
                             int ranks = kBulletinRanks);

// The whole plain bulletin, 17 lines, each ended by CR LF; more ranks as above.
std::string PlainBulletinText(const ScoreTable& table, std::string_view titleText,
                              int ranks = kBulletinRanks);

}  // namespace quarrigan
