// The sysop's function keys.
#include "term/sysop_keys.h"

#include <optional>

#include "runtime/keys.h"
#include "term/goodbye.h"
#include "term/line_editor.h"
#include "term/output.h"

namespace quarrigan {

namespace {

// Runs the sysop's side actions in the middle of a caller's visit: a shared chat, a look at the
// caller's record, or sending the caller back. Chat and record view are loops that poll the
// events, take keys and wait, then hand the terminal back; sending back never returns. Chat sets
// the pending output aside and restores it, since the print routines share it. The labels pair by
// position with UserRecord::values, so both must keep the same order.
constexpr std::array<const char*, 10> kRecordLabels = {
    "   Security Level      : ", "   Location            : ", "   Time Door Entered   : ",
    "   Users Password      : ", "   Date of Birth       : ", "   Phone Number        : ",
    "   Total Uploads       : ", "   Total Downloads     : ", "   Total Times On      : ",
    "   Last called on      : ",
};
// Counts from 0 in both the labels and the values; it has to move along with the password's row.
constexpr std::size_t kPasswordRow = 3;

// Echoes one chat character on both sides; a CR also ends the caller's row with LF.
void EchoChatKey(TermState& t, const std::string& key) {
  t.platform.screen.Write(key);
  WriteSerial(t, key);
  if (key.front() == kEnter) WriteSerial(t, "\n");
}

// Each side gets its own erase text. Chat keeps no line of what was typed, so only the two
// displays change.
void EraseChatCharacter(TermState& t) {
  t.platform.screen.Write(t.localErase);
  WriteSerial(t, t.remoteErase);
}

}  // namespace

void SysopChat(TermState& t) {
  const DoingScope doing(t, "chat");
  // No minute is counted or warned about while the chat runs; ResumeTimer after the loop is the
  // other half.
  t.events.SuspendTimer();
  // outText may hold the last key of a half-typed line. It is saved and emptied first, or the line
  // breaks below would print it in front of the chat's heading.
  const std::string savedOutText = t.outText;
  t.echoPending = false;
  t.outText.clear();
  NewLines(t, 2);
  PrintGreen(t, "Sysop CHAT active...");
  NewLine(t);
  Screen& screen = t.platform.screen;
  screen.SetColor(kLocalWhite, 0);
  screen.WriteLine("Sysop, press ESC to exit.");
  NewLine(t);
  screen.SetColor(kLocalCyan, 0);
  screen.MoveCursor(std::nullopt, 1);
  CheckCarrier(t);

  for (;;) {
    t.events.Poll();
    if (t.callerInput.Waiting(t.platform.line)) {
      const std::optional<char> callerKey =
          t.callerKeys.Take(t.callerInput.Take(), t.platform.clock.Now());
      // A byte can belong to a terminal sequence that is dropped, which yields no character to
      // show.
      if (!callerKey) continue;
      const std::string received(1, *callerKey);
      if (received.front() == kBackspace) {
        EraseChatCharacter(t);
      } else {
        PrintRed(t);
        EchoChatKey(t, received);
      }
      continue;
    }
    // Reached only when no caller byte is waiting: the caller's input goes first, one character a
    // pass.
    CheckCarrier(t);
    const std::string key = t.events.TakeKey();
    if (key.empty()) {
      WaitForInput(t, true);
      continue;
    }
    // Tested on the sysop's keys alone, so an ESC from the caller does not close the chat.
    if (key.front() == kEscape) break;
    if (key.front() == kBackspace) {
      EraseChatCharacter(t);
    } else {
      PrintBlue(t);
      EchoChatKey(t, key);
    }
  }

  t.events.ResumeTimer();
  t.outText.clear();
  NewLine(t);
  t.inputText.clear();
  PrintGreen(t, "Sysop CHAT Deactivated.  Press <ENTER> to continue...");
  NewLines(t, 2);
  // Put back before the last NewLine, so the interrupted text is the pending output again when
  // that runs.
  t.outText = savedOutText;
  NewLine(t);
}

void ShowUserRecord(TermState& t, const UserRecord& record) {
  if (t.localMode != 1) {
    WriteSerial(t,
                "\n\nPlease wait while " + record.sysopFirstName + " views your user record.\r\n");
  }
  SendClear(t);
  Screen& screen = t.platform.screen;
  screen.ClearRegion();
  screen.MoveCursor(1, 1, true);

  screen.WriteLine("");
  screen.SetColor(kLocalCyan, 0);
  screen.Write("Displaying user status for ");
  screen.SetColor(kLocalRed, 0);
  screen.WriteLine(record.playerName);
  screen.WriteLine("");
  for (std::size_t row = 0; row < kRecordLabels.size(); ++row) {
    screen.SetColor(kLocalCyan, 0);
    screen.Write(kRecordLabels[row]);
    screen.SetColor(kLocalYellow, 0);
    const std::string& value = record.values[row];
    // The stars keep the value's length: "SECRET" shows as six, and an empty value as none.
    screen.WriteLine(row == kPasswordRow ? std::string(value.size(), '*') : value);
  }
  screen.SetColor(kLocalCyan, 0);
  screen.WriteLine("");
  screen.SetColor(kLocalRed, 0);
  screen.Write("[Press any Key]");

  // The caller's typing meanwhile stays in the line's buffer for the editor.
  for (;;) {
    // Unlike chat, this loop leaves the timer alone, so a minute tick can still run here, warn or
    // end the visit.
    t.events.Poll();
    if (!t.events.TakeKey().empty()) break;
    // Nobody is left who could press it (a watcher detached): the caller is not kept waiting.
    if (!t.platform.keyboard.CanAnswer()) break;
    WaitForInput(t, false);
  }

  screen.ClearRegion();
  if (t.localMode != 1) {
    WriteSerial(t, std::string(1, kBell) + "Sysop is finished.  The " + t.titleText +
                       " will now resume.\r");
  } else {
    screen.SetColor(kLocalCyan);
    screen.Write(t.titleText);
    screen.SetColor(kLocalYellow);
    screen.WriteLine(" has sucessfully resumed.");
  }
}

void ForceReturn(TermState& t) {
  NewLines(t, 2);
  PrintRed(t, "Sysop has requested that you return to ");
  PrintYellow(t, t.bbsName);
  NewLines(t, 2);
  // The goodbye has to come first, because EndVisit throws and nothing after it runs.
  SayGoodbye(t);
  EndVisit(t, ExitReason::kForcedOff);
}

}  // namespace quarrigan
