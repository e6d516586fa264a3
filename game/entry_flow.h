// What a caller sees between start-up and the first toss, and the main menu.
#pragma once

#include "visit/door.h"

namespace quarrigan {

// The menu's choices that are not the game: the score listing and the instructions, which the
// door hands in so that the game does not reach into the reports.
struct MenuScreens {
  void (*showScores)(Door& d);
  void (*showInstructions)(Door& d);
};

// Title, new month, refusal or welcome, champion and statistics screens, then the menu.
[[noreturn]] void EntryFlow(Door& d, const MenuScreens& screens);

void ShowTitleScreen(Door& d);
// Refuses (no room, already played today), welcomes a new player, or restores a bankrupt one.
void IdentifyPlayer(Door& d);
// The part of the player's name before its last blank.
void DeriveFirstName(Door& d);
void ShowChampionScreen(Door& d);
void ShowStatisticsScreen(Door& d);
// The menu loop; every way out of it ends the visit.
[[noreturn]] void MainMenu(Door& d, const MenuScreens& screens);

// The dollar text of an amount.
std::string DollarsOf(std::int64_t amount);

}  // namespace quarrigan
