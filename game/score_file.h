// Loading, sorting and saving the score table, and the start of a new month. Nodes sharing
// one door folder change the score file only under its lock, each applying its own caller's
// change to the file as it then is.
#pragma once

#include <memory>
#include <string>

#include "runtime/file_system.h"
#include "visit/door.h"
#include "visit/score_table.h"

namespace quarrigan {

// The lock file beside the score file.
inline constexpr const char* kScoreLockName = "Quarr.dat.lck";

// Taken around every change of the score file and of the bulletins written from it; it is never
// held while the door waits for the caller. Nothing can cut a save in two: no event point is
// reached while it is held (nothing is printed, nothing waits for input), so no sysop key, minute
// tick or lost line runs between the read and the replace.
class ScoreFileLock {
 public:
  explicit ScoreFileLock(Door& d);
  ScoreFileLock(const ScoreFileLock&) = delete;
  ScoreFileLock& operator=(const ScoreFileLock&) = delete;

 private:
  std::unique_ptr<FileLock> lock_;
};

// The score file's table as it is now, read up to the file's bound.
ScoreTable ReadScoreFile(Door& d);

// Reads the score file into the table and finds the caller in it, stamped with the visit's day.
void LoadScores(Door& d);

// Before the caller plays: takes the score file's lock and makes and removes a file beside the
// score file, so that a save that could not be made fails now, naming the file, rather than at
// the end of his visit.
void CheckScoreFileWritable(Door& d);

// Under a ScoreFileLock, for a caller the start-up load did not find: reads the score file
// afresh and finds him in it as LoadScores does; when he is still not there and the table has
// room, takes his place with the new player's account and the visit's day, sorts, replaces the
// file and keeps that table as the visit's. Nothing is taken when another node has closed the
// visit's month meanwhile.
void TakeNewcomersPlace(Door& d);

// Under a ScoreFileLock: reads the score file afresh, writes the player's account and the
// visit's day into it (adding the player when missing and there is room), sorts, replaces the
// file and keeps that table as the visit's. When another node (or the sysop) has started a new
// table since the visit's began, the result stays out of the new table and only counts for the
// closed table's champion.
void SaveScores(Door& d);

// Under a ScoreFileLock, for a visit that ends without a save: takes the place its admission
// took back out of the score file as it now is.
void GiveBackPlace(Door& d);

// Starts a new month when the visit's month (or year) differs from the table's start. The
// score file's header as read under the lock decides, so that only one node crowns a
// champion, and a month that began on another node after this visit's is left alone.
void MonthlyRollover(Door& d);

// The table a new month begins with: the leader of the current one (slot 2, since the file is
// kept sorted) crowned, the start today, no player.
ScoreTable NewMonthTable(const ScoreTable& current, const std::string& today);

// Whether a table started on tableStart belongs to a later month than a visit of visitDate.
bool MonthClosedSince(const std::string& visitDate, const std::string& tableStart);

}  // namespace quarrigan
