// Score table and score file.
#include "game/score_file.h"

#include <utility>

#include "runtime/text.h"

namespace quarrigan {

namespace {

constexpr int kHeaderSlot = 1;
constexpr int kFirstPlayerSlot = 2;

double ScoreValue(const ScoreEntry& entry) { return TextNumber(entry.score); }

ScoreEntry ReadEntry(TextReader& reader) {
  ScoreEntry entry;
  entry.name = reader.ReadItem();
  entry.date = reader.ReadItem();
  entry.score = reader.ReadItem();
  return entry;
}

// A stored score beyond the account's range is taken as the nearest value that fits.
std::int32_t MoneyFromScoreText(const std::string& score) {
  return ClampToInt32(RoundHalfEven(TextNumber(score)));
}

// The file is replaced whole, with every event held, so that nothing can end the door
// between two steps of the write.
void WriteScoreFile(Door& d, const ScoreTable& table) {
  Events::HoldAll hold(d.events);
  d.platform.files.ReplaceFile(kScoreFileName, ScoreFileText(table));
}

}  // namespace

std::string ScoreFileText(const ScoreTable& table) {
  std::string text;
  for (int slot = kHeaderSlot; slot <= table.tableCount; ++slot) {
    const ScoreEntry& entry = table.slots[slot];
    text += RecordLine({entry.name, entry.date, entry.score});
  }
  return text;
}

void LoadScores(Door& d) {
  TextReader reader(d.platform.files.ReadFile(kScoreFileName));
  ScoreTable& table = d.scores;
  table.tableFull = 0;
  table.tableCount = kHeaderSlot;
  table.slots[kHeaderSlot] = ReadEntry(reader);
  const std::string today = d.platform.clock.DateText();
  const std::string caller = Capitals(d.userName);
  // Records past the table's last slot are left unread.
  while (!reader.AtEnd() && table.tableCount < ScoreTable::kLastSlot) {
    ++table.tableCount;
    ScoreEntry& entry = table.slots[table.tableCount];
    entry = ReadEntry(reader);
    // Names enter the door without double quotes; an edited file could hold one.
    entry.name = CleanCallerName(entry.name);
    if (Capitals(entry.name) == caller) {
      d.playerName = entry.name;
      d.lastPlayed = entry.date;
      entry.date = today;
      d.money = MoneyFromScoreText(entry.score);
      d.playerSlot = table.tableCount;
    }
    if (table.tableCount == ScoreTable::kLastSlot) table.tableFull = 1;
  }
}

void SortScores(ScoreTable& table) {
  int bound = table.tableCount;
  for (;;) {
    int lastExchange = 0;
    for (int j = kFirstPlayerSlot; j <= bound - 1; ++j) {
      if (ScoreValue(table.slots[j]) < ScoreValue(table.slots[j + 1])) {
        std::swap(table.slots[j], table.slots[j + 1]);
        lastExchange = j;
      }
    }
    if (lastExchange == 0) return;
    bound = lastExchange;
  }
}

void SaveScores(Door& d) {
  ScoreTable& table = d.scores;
  for (int slot = kFirstPlayerSlot; slot <= table.tableCount; ++slot) {
    if (table.slots[slot].name == d.playerName) {
      table.slots[slot].date = d.platform.clock.DateText();
      table.slots[slot].score = NumberText(d.money);
      break;
    }
  }
  SortScores(table);
  WriteScoreFile(d, table);
}

void MonthlyRollover(Door& d) {
  const std::string today = d.platform.clock.DateText();
  ScoreTable& table = d.scores;
  const std::string& started = table.slots[kHeaderSlot].date;
  // The year counts too: a table started in this month of an earlier year is an old table.
  const bool sameMonth = TextNumber(Left(today, 2)) == TextNumber(Left(started, 2)) &&
                         Right(today, 4) == Right(started, 4);
  if (sameMonth) return;

  ScoreEntry& header = table.slots[kHeaderSlot];
  header.name = table.slots[kFirstPlayerSlot].name;
  header.date = today;
  header.score = table.slots[kFirstPlayerSlot].score;
  ScoreTable headerOnly;
  headerOnly.slots[kHeaderSlot] = header;
  WriteScoreFile(d, headerOnly);
  for (int slot = kFirstPlayerSlot; slot <= ScoreTable::kLastSlot; ++slot) {
    table.slots[slot] = ScoreEntry{};
  }
  d.playerName.clear();
  d.lastPlayed.clear();
  d.money = 0;
  d.playerSlot = 0;
  LoadScores(d);
}

}  // namespace quarrigan
