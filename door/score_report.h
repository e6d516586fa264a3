// The score table for the sysop's scripts and web pages: the month's Top 10 (or every player)
// of a door folder, or the league of a door game server, as the plain or ANSI bulletin shows
// it, as JSON or as one HTML page. It only reads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "door/tool_result.h"
#include "reports/league.h"
#include "runtime/file_system.h"
#include "visit/score_table.h"

namespace quarrigan {

// format is text, ansi, json or html. Quarr.dat is read under a shared lock on its lock file,
// which a reader that may not write the folder can take too.
ToolResult ScoreReport(FileSystem& files, const std::string& format, bool allPlayers);

// The league of the boards' folders under the server folder that files is based on, for
// today's month.
ToolResult LeagueReport(FileSystem& files, const std::vector<std::string>& tags,
                        std::string_view today, const std::string& format);

// The players as JSON, names as UTF-8:
// {"month": "MM-YYYY", "started": "MM-DD-YYYY", "champion": {"name": ..., "amount": N} or null,
//  "top": [{"rank": 1, "name": ..., "amount": N, "date": "MM-DD-YYYY"}, ...]}
std::string ScoreJsonText(const ScoreTable& table, bool allPlayers);

// One page without outside resources, every name escaped.
std::string ScoreHtmlText(const ScoreTable& table, bool allPlayers);
std::string LeagueHtmlText(const std::vector<LeagueEntry>& top, std::string_view today);

}  // namespace quarrigan
