// The game itself: up to 15 turns a day of wager, call and toss, and double or nothing.
#pragma once

#include <string>

#include "visit/door.h"

namespace quarrigan {

// Plays from the remembered turn; returns to the menu only when the caller declines another
// turn before the day's end. Every other ending ends the visit.
void PlayGame(Door& d);

// "HEADS" or "TAILS"; the fifth of five draws decides.
std::string TossCoin(Door& d);

}  // namespace quarrigan
