// Loading, sorting and saving the score table, and the start of a new month.
#pragma once

#include <string>

#include "door/door.h"
#include "game/score_table.h"

namespace quarrigan {

// Reads the score file into the table and finds the caller in it (stamped with today).
void LoadScores(Door& d);

// Orders the players by score value, highest first; equal values keep their order.
void SortScores(ScoreTable& table);

// Writes the player's account and today's date into the table, sorts it and replaces the file.
void SaveScores(Door& d);

// Starts a new month when today's month (or year) differs from the table's start.
void MonthlyRollover(Door& d);

// The file's contents for a table: the header record, then the players.
std::string ScoreFileText(const ScoreTable& table);

}  // namespace quarrigan
