// Player upkeep.
#include "door/player_upkeep.h"

#include <algorithm>
#include <numeric>

#include "door/configuration.h"
#include "door/folder_permissions.h"
#include "door/start_door.h"
#include "game/score_file.h"
#include "reports/bulletins.h"
#include "runtime/cp437.h"
#include "runtime/endings.h"
#include "runtime/error_numbers.h"
#include "runtime/text.h"
#include "visit/money_format.h"

namespace quarrigan {

namespace {

// Changes the score table for the sysop outside any visit: it removes a player or closes the month
// and crowns a champion. Both commands prepare the door, take the score file's lock, read the
// table, write the changed one with its bulletins and only then log the change. The lock is held
// from the read to the return, so no save by another node can fall between and be lost. A refusal
// or failure comes back as a ToolResult with status 1. Slot 1 holds the champion, so players start
// at slot 2.
constexpr int kFirstPlayerSlot = 2;

// The same record form as the visits' IN and OUT lines, with the day, since no IN line of a
// visit stands before it. Written whatever Quarr.Cfg's LOG switch says: a change to the
// players' records that no caller made should always leave a trace.
void LogUpkeep(Door& d, const std::string& what) {
  const Clock& clock = d.platform.clock;
  d.platform.files.AppendFile(kActivityLogName, RecordLine({"UPKEEP: " + Left(clock.TimeText(), 5) +
                                                            " " + clock.DateText() + " " + what}));
}

// Quarr.Cfg names the bulletins; the title goes into them. The folders are refused as a
// visit refuses them, since the upkeep writes the same files.
void PrepareDoor(Door& d) {
  d.titleText = kTitleText;
  d.versionText = kVersionText;
  ReadDoorConfig(d);
  RefuseFoldersOpenToOthers(d);
}

ToolResult Failed(const RuntimeFailure& failure) {
  return ToolResult{1, "", FailureReport(failure.number, failure.detail) + "\n"};
}

ToolResult Refused(const std::string& text) {
  return ToolResult{1, "", "quarrigan: " + text + "\n"};
}

// Replaced whole, as the door's saves replace it, then both bulletins from the same table.
void WriteTable(Door& d, const ScoreTable& table) {
  // The caller must hold the score file's lock. The table is replaced first, so if that fails the
  // bulletins still match the old file.
  d.platform.files.ReplaceFile(kScoreFileName, ScoreFileText(table));
  // WriteBulletins is given only the door, so the new table has to be in it before the call.
  d.scores = table;
  WriteBulletins(d);
}

std::string ChampionText(const ScoreEntry& header) {
  // A name made only of blanks also means that there is no champion yet.
  if (TrimLeft(header.name).empty()) return "nobody";
  return header.name + " with " + FormatMoney(header.score);
}

}  // namespace

// The least number of letters to insert, delete or change to turn one text into the other, worked
// out in a single row instead of a full table. From "AB" to "B" the row goes from 0 1 to 1 1 and
// then 2 1, and its last entry, 1, is the answer.
std::size_t EditDistance(std::string_view from, std::string_view to) {
  std::vector<std::size_t> row(to.size() + 1);
  // Turning an empty text into the first j letters takes j insertions.
  std::iota(row.begin(), row.end(), std::size_t{0});
  for (std::size_t i = 1; i <= from.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= to.size(); ++j) {
      // The entry is about to be overwritten, but the next column still needs it as its diagonal.
      const std::size_t above = row[j];
      // The three choices are deleting a letter, inserting one, and going on from the diagonal,
      // which is free when the two letters are equal and costs 1 otherwise.
      row[j] =
          std::min({row[j] + 1, row[j - 1] + 1, diagonal + (from[i - 1] == to[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[to.size()];
}

std::vector<std::string> ClosestNames(const ScoreTable& table, std::string_view name,
                                      std::size_t most) {
  const std::string wanted = Capitals(name);
  std::vector<std::pair<std::size_t, std::string>> near;
  // tableCount is the number of the last slot used, so it is included. Below 2 there are no
  // players and the result is empty.
  for (int slot = kFirstPlayerSlot; slot <= table.tableCount; ++slot) {
    const std::string& player = table.slots[static_cast<std::size_t>(slot)].name;
    near.emplace_back(EditDistance(wanted, Capitals(player)), player);
  }
  // Stable, so that names equally close stay in the order of the table.
  std::stable_sort(near.begin(), near.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (const auto& [distance, player] : near) {
    if (names.size() == most) break;
    names.push_back(player);
  }
  return names;
}

ToolResult RemovePlayer(Door& d, const std::string& name) {
  try {
    PrepareDoor(d);
    ScoreFileLock lock(d);
    const ScoreTable table = ReadScoreFile(d);
    // Leading blanks and case are ignored, so "  ann" finds "ANN".
    const std::string wanted = Capitals(TrimLeft(name));
    // The removal works on a copy, and the table as read stays whole for the search for close
    // names.
    ScoreTable kept = table;
    const std::vector<ScoreEntry> takenOut = TakeOutPlayers(
        kept, [&wanted](const ScoreEntry& entry) { return Capitals(entry.name) == wanted; });
    if (takenOut.empty()) {
      const std::vector<std::string> closest = ClosestNames(table, name);
      std::string text = "no player \"" + CleanCallerName(name) + "\" in " + kScoreFileName;
      if (closest.empty()) return Refused(text + ", which holds no player");
      text += "; the closest: ";
      for (std::size_t i = 0; i < closest.size(); ++i) {
        text += (i ? ", " : "") + Cp437TextToUtf8(closest[i]);
      }
      return Refused(text);
    }
    // The name as the table spells it, which may differ in case from what the sysop typed.
    const std::string& removed = takenOut.back().name;
    WriteTable(d, kept);
    LogUpkeep(d, "Removed " + removed);
    return ToolResult{0, "Removed " + Cp437TextToUtf8(removed) + " from " + kScoreFileName + "\n",
                      ""};
  } catch (const RuntimeFailure& failure) {
    return Failed(failure);
  }
}

ToolResult StartNewMonth(Door& d) {
  try {
    PrepareDoor(d);
    const std::string today = d.platform.clock.DateText();
    ScoreFileLock lock(d);
    const ScoreTable current = ReadScoreFile(d);
    // The champion's slot carries the day on which the table was started. A second run on the same
    // day is refused, so that it cannot crown again from a table only hours old.
    if (current.slots[1].date == today) {
      return Refused(std::string(kScoreFileName) + "'s table was started today; its champion " +
                     ChampionText(current.slots[1]) + " stays");
    }
    // With no slot from 2 on in use there is nobody to crown, and going on would put nothing in
    // the place of the present champion.
    if (current.tableCount < kFirstPlayerSlot) {
      return Refused(std::string(kScoreFileName) + " holds no player to crown; its champion " +
                     ChampionText(current.slots[1]) + " stays");
    }
    const ScoreTable table = NewMonthTable(current, today);
    WriteTable(d, table);
    // Taken from the new table, whose first slot holds the player just crowned; the table read
    // before still names the previous champion.
    const std::string crowned = ChampionText(table.slots[1]);
    LogUpkeep(d, "New month, champion " + crowned);
    return ToolResult{
        0, "A new month began on " + today + "; champion " + Cp437TextToUtf8(crowned) + "\n", ""};
  } catch (const RuntimeFailure& failure) {
    return Failed(failure);
  }
}

}  // namespace quarrigan
