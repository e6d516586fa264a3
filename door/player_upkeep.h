// The sysop's upkeep of the score table: a player taken out, or a new month started by hand.
// Each change is made as a visit's save is, under the score file's lock and by replacing the
// file whole, and the bulletins are rewritten from the new table; each leaves an UPKEEP line in
// the activity log.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "door/tool_result.h"
#include "visit/door.h"
#include "visit/score_table.h"

namespace quarrigan {

// Takes every slot of the player out of the table, the name matched in any case. Refused
// while the table holds no such player, with the closest names it does hold.
ToolResult RemovePlayer(Door& d, const std::string& name);

// Crowns the month's leader and starts an empty table, as the first visit of a month does.
// Refused when the table started today or holds no player, which would crown nobody over the
// champion it has.
ToolResult StartNewMonth(Door& d);

// The number of single-character insertions, removals and changes from one text to another.
std::size_t EditDistance(std::string_view from, std::string_view to);

// Up to most players' names nearest to name (in capitals), nearest first; equally near ones
// in the table's order.
std::vector<std::string> ClosestNames(const ScoreTable& table, std::string_view name,
                                      std::size_t most = 3);

}  // namespace quarrigan
