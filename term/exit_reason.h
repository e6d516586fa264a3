// Why a visit ends, and what each reason asks of the exit: whether the caller's result is
// saved, and the text of the activity log's OUT line.
#pragma once

#include <cstdint>

namespace quarrigan {

// The codes are the classic ones, 0 before anything sets a reason.
enum class ExitReason : std::int16_t {
  kFailure = 0,         // the error trap caught a file or device failure
  kNoRoom = 1,          // no room in the score table for a new player
  kPlayedToday = 2,     // the caller has already played today
  kQuitAtMenu = 3,      // the caller leaves from the main menu
  kQuitPlaying = 4,     // the caller stops during the game
  kBankrupt = 5,        // the caller has gone bankrupt
  kGameComplete = 6,    // the day's last turn is done
  kNoInput = 7,         // no input for three minutes
  kCarrierDropped = 8,  // the caller's carrier was lost
  kTimeLimit = 9,       // the caller's minutes ran out
  kForcedOff = 10,      // the sysop sent the caller back with F10
};

struct ExitReasonRule {
  ExitReason reason;
  const char* logText;  // the OUT line's reason text
  bool withTurn;        // the log text is followed by the turn's number
  bool savesRecords;    // the score file and the bulletins are written
  bool offersListing;   // the caller is asked whether to see the scores
};

// The rule of a reason; a code outside the table reads as a failure.
const ExitReasonRule& RuleOf(ExitReason reason);

}  // namespace quarrigan
