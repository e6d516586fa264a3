// Start-up sequence.
#include "door/start_door.h"

#include "door/configuration.h"
#include "door/exit_door.h"
#include "door/folder_permissions.h"
#include "game/entry_flow.h"
#include "game/random_generator.h"
#include "game/score_file.h"
#include "reports/instructions.h"
#include "reports/score_listing.h"
#include "runtime/connection.h"
#include "runtime/endings.h"
#include "runtime/keys.h"
#include "runtime/text.h"
#include "term/goodbye.h"
#include "term/output.h"
#include "term/status_line.h"
#include "term/sysop_keys.h"

namespace quarrigan {

namespace {

UserRecord UserRecordOf(const Door& d) {
  UserRecord record;
  record.sysopFirstName = d.config.sysopFirstName;
  record.playerName = d.playerName;
  const CallerInfo& info = d.callerInfo;
  record.values = {info.security, info.location, info.timeEntered, info.password, info.birthDate,
                   info.phone,    info.uploads,  info.downloads,   info.timesOn,  info.lastCall};
  return record;
}

void ArmSysopKeys(Door& d) {
  Events& events = d.events;
  events.Arm(TrapKey::kF2);
  events.Arm(TrapKey::kF7);
  // The chat reads the caller's line, so it has nothing to do without one.
  if (d.localMode == 1) events.Disarm(TrapKey::kF7);
  events.Arm(TrapKey::kF10);
  events.Bind(TrapKey::kF10, [&d] { ForceReturn(d); });
  events.Bind(TrapKey::kF7, [&d] { SysopChat(d); });
  events.Bind(TrapKey::kF2, [&d] { ShowUserRecord(d, UserRecordOf(d)); });
}

}  // namespace

void StartDoor(Door& d) {
  Screen& screen = d.platform.screen;
  if (d.commandLine.empty()) {
    screen.WriteLine("");
    screen.WriteLine("Invalid command line parameters.");
    screen.WriteLine("");
    throw ProgramEnd{2};
  }

  // The clock is read here, at the start; the node that is mixed in is known only once the
  // caller's data is read, and nothing draws a coin before that.
  const std::string clockText = d.platform.clock.DateText() + d.platform.clock.TimeText();

  d.titleText = kTitleText;
  d.versionText = kVersionText;
  d.localErase = {kCursorLeft, ' ', kCursorLeft};
  d.remoteErase = {kBackspace, ' ', kBackspace};

  // From here on failures reach the error trap through the driver.
  ReadDoorConfig(d);
  if (d.commandLine == "LOCAL") {
    SetUpCommandLineLocalMode(d);
  } else {
    ReadCallerInfo(d);
    if (d.localMode == 0) {
      DeriveLineSettings(d);
      if (d.displayMode == "COLOR") {
        SetAnsiColors(d);
      } else if (d.displayMode == "MONO") {
        SetMonoColors(d);
      }
      OpenSerialLine(d);
    }
  }
  SeedRandom(d.random, VisitSeedText(clockText, d.callerInfo.node));
  ComputeMinutesLeft(d);

  ArmSysopKeys(d);
  d.events.Poll();
  d.events.StartTimer([&d] { OnMinuteTick(d); });
  d.events.Poll();

  DrawStatusLine(d);
  // The caller's first bytes (the cleared screen) go now, not after the files are read.
  d.platform.line.Flush();
  d.events.Poll();

  if (d.localMode == 0 && !CarrierPresent(d)) FastExit(d);
  d.events.Poll();

  // Before anything is read from or written to them, and with the caller's line open, so that
  // a refusal reaches the caller too.
  RefuseFoldersOpenToOthers(d);
  d.events.Poll();

  d.visitDate = d.platform.clock.DateText();
  LoadScores(d);
  CheckScoreFileWritable(d);
  d.scoresLoaded = true;
  d.events.Poll();

  if (Capitals(d.config.logSwitch) == "LOG") WriteEntryLog(d);
  d.events.Poll();

  EntryFlow(d, MenuScreens{ShowScores, ShowInstructions});
}

void RaiseDtr(Door& d) {
  // Only a modem has DTR; a socket or a stream has nothing to raise.
  Modem* modem = d.platform.line.ModemLines();
  if (modem != nullptr && d.platform.line.IsOpen()) modem->RaiseDtr();
}

void FastExit(Door& d) {
  Screen& screen = d.platform.screen;
  screen.ClearRegion();
  screen.SetColor(kLocalRed, 0);
  screen.WriteLine("Carrier Dropped !!!");
  screen.WriteLine("");
  ShowClosingLine(screen, d.bbsName);
  screen.WriteLine("");
  screen.SetColor(kLocalMagenta, 0);
  screen.WriteLine("Using fast exit to save data...");
  screen.SetColor(kLocalYellow, 0);
  // DTR is raised while the line is still open: closing leaves it as it was set.
  RaiseDtr(d);
  d.platform.line.Close();
  throw ProgramEnd{0};
}

}  // namespace quarrigan
