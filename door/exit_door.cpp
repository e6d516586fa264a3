// Door exit and activity log.
#include "door/exit_door.h"

#include "door/error_trap.h"
#include "door/start_door.h"
#include "game/score_file.h"
#include "reports/bulletins.h"
#include "reports/score_listing.h"
#include "runtime/text.h"
#include "term/goodbye.h"
#include "term/line_editor.h"
#include "term/output.h"

namespace quarrigan {

namespace {

bool ActivityLogOn(const Door& d) { return Capitals(d.config.logSwitch) == "LOG"; }

void AppendLogRecord(Door& d, const std::string& text) {
  d.platform.files.AppendFile(kActivityLogName, RecordLine({text}));
}

void OfferListing(Door& d) {
  NewLine(d);
  PrintCyan(d, "Do you wish to see the score's (Y) / N : ");
  ReadLine(d);
  if (Capitals(d.inputText) == "N") {
    NewLine(d);
    PrintYellow(d, "See you tomorrow...");
    NewLines(d, 2);
  } else {
    ShowScores(d);
  }
}

}  // namespace

std::string ExitReasonText(const Door& d) {
  const ExitReasonRule& rule = RuleOf(d.exitReason);
  std::string text = rule.logText;
  if (rule.withTurn) text += NumberText(d.turn);
  return text;
}

void ExitDoor(Door& d) {
  SetDoing(d, "leaving");
  // A hang-up or F10 that cut the error trap short leaves its line still to be logged.
  WriteErrorLog(d);
  const ExitReasonRule& rule = RuleOf(d.exitReason);
  if (rule.savesRecords && d.scoresLoaded) {
    NewLine(d);
    PrintYellow(d, "Updating Records...");
    NewLine(d);
    {
      // Both bulletins come from the table just saved, before another node can change it.
      ScoreFileLock lock(d);
      SaveScores(d);
      WriteBulletins(d);
    }
    if (rule.offersListing) OfferListing(d);
  } else if (!d.reservedName.empty()) {
    // Nothing is saved: the place the newcomer's admission took goes back. The bulletins never
    // showed it.
    ScoreFileLock lock(d);
    GiveBackPlace(d);
  }
  SayGoodbye(d);
  WriteExitLog(d);
  // DTR is raised before the line is closed: on this platform the modem lines are reached
  // through the open port, and closing it leaves them as they were set.
  RaiseDtr(d);
  d.platform.line.Close();
}

void WriteEntryLog(Door& d) {
  const Clock& clock = d.platform.clock;
  AppendLogRecord(d, "IN: " + d.userName + " " + Left(clock.TimeText(), 5) + " " +
                         clock.DateText() + " " + d.lineSpeedText + " " + d.displayMode);
}

void WriteExitLog(Door& d) {
  if (!ActivityLogOn(d)) return;
  AppendLogRecord(d, "OUT: " + Left(d.platform.clock.TimeText(), 5) + " " + ExitReasonText(d));
}

}  // namespace quarrigan
