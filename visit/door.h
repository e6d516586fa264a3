// The door-wide state of one visit: the terminal side, the configuration, the caller's data,
// the score table and the game, in one object so that a test can build as many as it likes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/command_line.h"
#include "runtime/endings.h"
#include "term/term_state.h"
#include "visit/caller_info.h"
#include "visit/random_state.h"
#include "visit/score_table.h"

namespace quarrigan {

struct DoorConfig {
  std::string bbsName;
  std::string sysopFirstName;
  std::string sysopLastName;
  std::string doorInfoPath;
  std::string ansiBulletinPath;
  std::string plainBulletinPath;
  std::string lockedSpeed;
  std::string logSwitch;
};

inline constexpr const char* kConfigFileName = "Quarr.Cfg";
inline constexpr const char* kScoreFileName = "Quarr.dat";
inline constexpr const char* kInstructionsFileName = "Quarr.txt";
inline constexpr const char* kActivityLogName = "Quarr.Log";
inline constexpr const char* kErrorLogName = "Quarr.Err";

struct Door : TermState {
  using TermState::TermState;

  std::string commandLine;
  LaunchOptions launch;  // the program's options: connection, drop file, alias
  DoorConfig config;
  CallerInfo callerInfo;  // the board's drop file
  // The caller as the connection introduced them (rlogin), read in place of a drop file.
  std::optional<CallerInfo> givenCaller;
  std::string displayMode;
  std::string portName;
  std::string framingText;

  // The day the visit began: its result is stamped with it and belongs to its month, however
  // long the visit runs.
  std::string visitDate;

  // The player, once the score table has been read.
  std::string playerName;
  std::string lastPlayed;
  std::int32_t money = 0;
  std::int16_t playerSlot = 0;
  std::string firstName;
  std::int32_t moneyAtStart = 0;

  // The game.
  std::int16_t turn = 0;
  std::int16_t rememberedTurn = 0;

  ScoreTable scores;
  // The start of the table this visit plays in, as loaded or begun by it: a file whose table
  // began on another day belongs to a later month or a fresh start, and takes no result.
  std::string tableStart;
  // A newcomer's place taken in the score file on his admission, until a save makes it his
  // result; a visit that ends without a save gives it back.
  std::string reservedName;
  RandomState random;

  bool scoresLoaded = false;  // the start-up load has completed: the exit may save
  bool trapEntered = false;   // the error trap has run once; a second failure ends at once
  // The failure whose error log entry is still to be written. Set as the trap starts, so
  // that whatever cuts the trap short (a broken caller line, a hang-up, F10) still logs it.
  std::optional<RuntimeFailure> pendingErrorLog;
  // The failures of the run, reported to the sysop when the program ends.
  std::vector<RuntimeFailure> failures;
};

}  // namespace quarrigan
