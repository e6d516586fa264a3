// Score table and score file.
#include "game/score_file.h"

#include <utility>

#include "runtime/input_bounds.h"
#include "runtime/text.h"

namespace quarrigan {

namespace {

constexpr int kHeaderSlot = ScoreTable::kHeaderSlot;
constexpr int kFirstPlayerSlot = ScoreTable::kFirstPlayerSlot;
constexpr std::int32_t kNewPlayersMoney = 100;

// A stored score beyond the account's range is taken as the nearest value that fits.
std::int32_t MoneyFromScoreText(const std::string& score) {
  return ClampToInt32(RoundHalfEven(TextNumber(score)));
}

// The year counts too: a table started in this month of an earlier year is an old table.
bool SameMonth(const std::string& today, const std::string& started) {
  return TextNumber(Left(today, 2)) == TextNumber(Left(started, 2)) &&
         Right(today, 4) == Right(started, 4);
}

// Months counted from year 0, so that a later month of any year compares greater.
double MonthNumber(const std::string& date) {
  return TextNumber(Right(date, 4)) * 12 + TextNumber(Left(date, 2));
}

// The file is replaced whole, so that a failure leaves either the old table or the new one.
void WriteScoreFile(Door& d, const ScoreTable& table) {
  d.platform.files.ReplaceFile(kScoreFileName, ScoreFileText(table));
}

// This visit's change to a table read from the file: the caller's slots stamped with the
// visit's day as the load did, the player's account in the player's slot, or a new slot where
// none is.
void ApplyVisit(const Door& d, ScoreTable& table) {
  const std::string& today = d.visitDate;
  const std::string caller = Capitals(d.userName);
  for (int slot = kFirstPlayerSlot; slot <= table.tableCount; ++slot) {
    if (Capitals(table.slots[slot].name) == caller) table.slots[slot].date = today;
  }
  if (d.playerName.empty()) return;
  for (int slot = kFirstPlayerSlot; slot <= table.tableCount; ++slot) {
    if (table.slots[slot].name == d.playerName) {
      table.slots[slot].date = today;
      table.slots[slot].score = NumberText(d.money);
      return;
    }
  }
  // A player added during this visit, or one the file lost meanwhile. Other nodes may have
  // filled the table since this visit began; then there is no slot left to take.
  if (table.tableCount < ScoreTable::kLastSlot) {
    ++table.tableCount;
    table.slots[table.tableCount] = ScoreEntry{d.playerName, today, NumberText(d.money)};
  }
}

// A result whose month another node has closed: it stays out of the new table, but the closed
// month's champion is the best result of that month, this one included.
void CountForClosedMonth(const Door& d, ScoreEntry& header) {
  if (d.playerName.empty()) return;
  if (d.money > TextNumber(header.score)) {
    header.name = d.playerName;
    header.score = NumberText(d.money);
  }
}

// Finds the caller in the visit's table: the later of two matching slots wins, and every
// matching slot is stamped with the visit's day.
void FindCaller(Door& d) {
  ScoreTable& table = d.scores;
  const std::string caller = Capitals(d.userName);
  for (int slot = kFirstPlayerSlot; slot <= table.tableCount; ++slot) {
    ScoreEntry& entry = table.slots[slot];
    if (Capitals(entry.name) == caller) {
      d.playerName = entry.name;
      d.lastPlayed = entry.date;
      entry.date = d.visitDate;
      d.money = MoneyFromScoreText(entry.score);
      d.playerSlot = static_cast<std::int16_t>(slot);
    }
  }
}

// The visit's table is gone once the file's table began on another day than the one the
// visit plays in: another node started a later month, or the sysop started one afresh. The
// visit's own table keeps the start it was loaded (or begun by this visit) with.
bool VisitTableClosed(const Door& d, const ScoreEntry& fileHeader) {
  return MonthClosedSince(d.visitDate, fileHeader.date) || fileHeader.date != d.tableStart;
}

}  // namespace

ScoreTable ReadScoreFile(Door& d) {
  return ReadScoreTable(d.platform.files.ReadFile(kScoreFileName, kScoreFileLimit));
}

ScoreTable NewMonthTable(const ScoreTable& current, const std::string& today) {
  ScoreTable headerOnly;
  headerOnly.slots[kHeaderSlot] = ScoreEntry{current.slots[kFirstPlayerSlot].name, today,
                                             current.slots[kFirstPlayerSlot].score};
  return headerOnly;
}

bool MonthClosedSince(const std::string& visitDate, const std::string& tableStart) {
  return MonthNumber(tableStart) > MonthNumber(visitDate);
}

ScoreFileLock::ScoreFileLock(Door& d) {
  FileSystem& files = d.platform.files;
  lock_ = files.LockExclusive(kScoreLockName);
  files.RemoveStaleTemporaries(kScoreFileName);
}

void LoadScores(Door& d) {
  d.scores = ReadScoreFile(d);
  d.tableStart = d.scores.slots[kHeaderSlot].date;
  FindCaller(d);
}

void CheckScoreFileWritable(Door& d) {
  ScoreFileLock lock(d);
  d.platform.files.CheckReplaceable(kScoreFileName);
}

void TakeNewcomersPlace(Door& d) {
  ScoreTable current = ReadScoreFile(d);
  // There is no table of the visit's month left to take a place in.
  if (VisitTableClosed(d, current.slots[kHeaderSlot])) return;
  d.scores = current;
  FindCaller(d);
  // Another visit of the same caller added him meanwhile, or other nodes took the last places.
  if (!d.playerName.empty() || d.scores.tableFull) return;
  ScoreTable& table = d.scores;
  ++table.tableCount;
  table.slots[table.tableCount] = ScoreEntry{d.userName, d.visitDate, NumberText(kNewPlayersMoney)};
  SortScores(table);
  for (int slot = kFirstPlayerSlot; slot <= table.tableCount; ++slot) {
    if (table.slots[slot].name == d.userName) d.playerSlot = static_cast<std::int16_t>(slot);
  }
  // Set first: a write that fails after its rename has still taken the place.
  d.reservedName = d.userName;
  WriteScoreFile(d, table);
}

void SaveScores(Door& d) {
  ScoreTable table = ReadScoreFile(d);
  if (VisitTableClosed(d, table.slots[kHeaderSlot])) {
    CountForClosedMonth(d, table.slots[kHeaderSlot]);
  } else {
    ApplyVisit(d, table);
  }
  SortScores(table);
  // Cleared first: a write that fails after its rename has saved the result, which a give-back
  // would take out again; one that fails before it leaves the place at $100, as a killed door.
  d.reservedName.clear();
  WriteScoreFile(d, table);
  d.scores = table;
}

void GiveBackPlace(Door& d) {
  if (d.reservedName.empty()) return;
  ScoreTable table = ReadScoreFile(d);
  const std::string name = std::exchange(d.reservedName, std::string());
  // A closed month's table is gone already, and the new one never held the place.
  if (VisitTableClosed(d, table.slots[kHeaderSlot])) return;
  // His own slot only: the first of that exact name.
  bool found = false;
  const auto hisPlace = [&name, &found](const ScoreEntry& entry) {
    if (found || entry.name != name) return false;
    return found = true;
  };
  if (TakeOutPlayers(table, hisPlace).empty()) return;
  WriteScoreFile(d, table);
  d.scores = table;
}

void MonthlyRollover(Door& d) {
  const std::string& today = d.visitDate;
  const std::string loadedStart = d.tableStart;
  if (SameMonth(today, loadedStart)) return;
  {
    ScoreFileLock lock(d);
    const ScoreTable current = ReadScoreFile(d);
    const std::string& start = current.slots[kHeaderSlot].date;
    // Another node began a month after this visit's since the table was loaded: this visit
    // stays in its own month, whose table is gone.
    if (start != loadedStart && MonthClosedSince(today, start)) return;
    // Another node may have started the month since this visit loaded the table.
    if (!SameMonth(today, start)) WriteScoreFile(d, NewMonthTable(current, today));
  }
  d.scores = ScoreTable{};
  d.playerName.clear();
  d.lastPlayed.clear();
  d.money = 0;
  d.playerSlot = 0;
  LoadScores(d);
}

}  // namespace quarrigan
