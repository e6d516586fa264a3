// The league of a door game server: the Top 10 of this month's players across every board's
// folder, each with the board's tag, written beside the boards as an ANSI and a plain bulletin
// and as JSON for web pages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/file_system.h"

namespace quarrigan {

inline constexpr const char* kBoardsFolder = "boards";
inline constexpr const char* kLeagueLockName = "league.lck";
inline constexpr const char* kLeagueAnsiName = "league.ans";
inline constexpr const char* kLeaguePlainName = "league.txt";
inline constexpr const char* kLeagueJsonName = "league.json";
inline constexpr int kLeagueRows = 10;

struct LeagueEntry {
  std::string board;
  std::string name;
  std::string date;   // MM-DD-YYYY, the day last played
  std::string score;  // as the score file holds it
};

struct LeagueBoard {
  std::string tag;
  std::string scoreFileText;
};

// MM-DD-YYYY as MM-YYYY, the month a table or the league is of; empty for any other form.
std::string MonthOf(std::string_view date);

// CP437 text as a JSON string: quoted, in UTF-8, its quotes and backslashes escaped.
std::string JsonString(std::string_view text);

// The best kLeagueRows players of boards whose table is today's month (a board nobody called
// this month still holds last month's players); equal amounts keep the boards' order.
std::vector<LeagueEntry> LeagueTop(const std::vector<LeagueBoard>& boards, std::string_view today);

std::string LeagueAnsiText(const std::vector<LeagueEntry>& top, std::string_view today);
std::string LeaguePlainText(const std::vector<LeagueEntry>& top, std::string_view today);
// Names as UTF-8; the amount as a number of dollars.
std::string LeagueJsonText(const std::vector<LeagueEntry>& top, std::string_view today);

// When the last writer of the league began reading the boards, in nanoseconds of wall time.
inline constexpr const char* kLeagueReadName = "league.read";

// Under the league's lock: reads boards/TAG/Quarr.dat of every tag (a board without one counts
// no player) and replaces the three files, so that two boards' saves never interleave. Visits
// that end together would each wait to write the same league in turn: a writer that began
// reading after savedAt (this visit's save was done by then) has already counted this visit,
// and the league is left to it. wallNanos is the time now; a stamp ahead of it is not trusted.
void WriteLeague(FileSystem& files, const std::vector<std::string>& tags, std::string_view today,
                 std::int64_t savedAt, const std::function<std::int64_t()>& wallNanos);

}  // namespace quarrigan
