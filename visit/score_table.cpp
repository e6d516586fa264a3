// The score table as the score file holds it, and its order.
#include "visit/score_table.h"

#include <utility>

#include "runtime/input_bounds.h"
#include "runtime/text.h"
#include "visit/door.h"

namespace quarrigan {

namespace {

double ScoreValue(const ScoreEntry& entry) { return TextNumber(entry.score); }

// Fields enter the door without control bytes or double quotes; an edited file could hold them.
// Names are cut as a caller's name is where it enters, so the two still compare.
ScoreEntry ReadEntry(TextReader& reader) {
  ScoreEntry entry;
  entry.name = Left(CleanCallerName(reader.ReadItem()), kNameLength);
  entry.date = CleanCallerName(reader.ReadItem());
  entry.score = CleanCallerName(reader.ReadItem());
  return entry;
}

}  // namespace

ScoreTable ReadScoreTable(const std::string& contents) {
  TextReader reader(contents, kScoreFileName);
  ScoreTable table;
  table.tableFull = 0;
  table.tableCount = ScoreTable::kHeaderSlot;
  table.slots[ScoreTable::kHeaderSlot] = ReadEntry(reader);
  // Records past the table's last slot are left unread, and so are empty lines after the last.
  while (!reader.OnlyBlankLinesLeft() && table.tableCount < ScoreTable::kLastSlot) {
    ++table.tableCount;
    table.slots[table.tableCount] = ReadEntry(reader);
    if (table.tableCount == ScoreTable::kLastSlot) table.tableFull = 1;
  }
  return table;
}

std::string ScoreFileText(const ScoreTable& table) {
  std::string text;
  for (int slot = ScoreTable::kHeaderSlot; slot <= table.tableCount; ++slot) {
    const ScoreEntry& entry = table.slots[slot];
    text += RecordLine({entry.name, entry.date, entry.score});
  }
  return text;
}

void SortScores(ScoreTable& table) {
  int bound = table.tableCount;
  for (;;) {
    int lastExchange = 0;
    for (int j = ScoreTable::kFirstPlayerSlot; j <= bound - 1; ++j) {
      if (ScoreValue(table.slots[j]) < ScoreValue(table.slots[j + 1])) {
        std::swap(table.slots[j], table.slots[j + 1]);
        lastExchange = j;
      }
    }
    if (lastExchange == 0) return;
    bound = lastExchange;
  }
}

std::vector<ScoreEntry> TakeOutPlayers(ScoreTable& table,
                                       const std::function<bool(const ScoreEntry&)>& match) {
  std::vector<ScoreEntry> takenOut;
  int kept = ScoreTable::kHeaderSlot;
  for (int slot = ScoreTable::kFirstPlayerSlot; slot <= table.tableCount; ++slot) {
    ScoreEntry& entry = table.slots[static_cast<std::size_t>(slot)];
    if (match(entry)) {
      takenOut.push_back(std::move(entry));
    } else if (++kept != slot) {
      table.slots[static_cast<std::size_t>(kept)] = std::move(entry);
    }
  }
  for (int slot = kept + 1; slot <= table.tableCount; ++slot) {
    table.slots[static_cast<std::size_t>(slot)] = ScoreEntry{};
  }
  table.tableCount = static_cast<std::int16_t>(kept);
  if (!takenOut.empty()) table.tableFull = 0;
  return takenOut;
}

}  // namespace quarrigan
