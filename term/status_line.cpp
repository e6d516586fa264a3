// Status rows and the time limit.
#include "term/status_line.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "runtime/keys.h"
#include "runtime/text.h"
#include "term/output.h"

namespace quarrigan {

namespace {

constexpr int kStatusRow = 24;
constexpr int kKeysRow = 25;
constexpr int kTextAreaBottom = 23;
constexpr int kSpeedColumn = 60;
constexpr int kMinutesColumn = 76;
constexpr int kStatusForeground = 15;
constexpr int kStatusBackground = 1;
// The minutes left at which the caller is warned.
constexpr std::array<std::int16_t, 3> kWarningMinutes = {3, 2, 1};

// Long minutes or a long name reach the last column of a status row: that must neither wrap
// into the next row nor scroll the game's screen.
class HeldRows {
 public:
  explicit HeldRows(Screen& screen) : screen_(screen) { screen_.HoldRows(true); }
  ~HeldRows() { screen_.HoldRows(false); }
  HeldRows(const HeldRows&) = delete;
  HeldRows& operator=(const HeldRows&) = delete;

 private:
  Screen& screen_;
};

void Warn(TermState& t, std::int16_t minutes) {
  const std::string warning = "** You have" + NumberText(minutes) + " minutes remaining! **";
  Screen& screen = t.platform.screen;
  screen.WriteLine("");
  screen.WriteLine(warning);
  if (t.localMode == 0) {
    NewLine(t);
    WriteSerial(t, warning + "\n");
    WriteSerial(t, std::string(1, kBell));
  }
  NewLine(t);
}

[[noreturn]] void EndForTimeLimit(TermState& t) {
  PrintRed(t);
  const std::string message = "Time Limit has been Exceeded!";
  t.platform.screen.WriteLine(message);
  WriteSerial(t, message + "\r");
  EndVisit(t, ExitReason::kTimeLimit);
}

}  // namespace

void DrawStatusLine(TermState& t) {
  Screen& screen = t.platform.screen;
  screen.SetScrollRegion(1, Screen::kRows);
  SendClear(t);
  screen.ClearRegion();

  const std::string title = t.titleText + " " + t.versionText;
  const int titleColumn = (79 - static_cast<int>(title.size())) / 2;

  screen.SetColor(kStatusForeground, kStatusBackground);
  std::optional<HeldRows> held(screen);
  const std::string blankRow(Screen::kColumns, ' ');
  screen.MoveCursor(kStatusRow, 1, false);
  screen.Write(blankRow);
  screen.MoveCursor(kKeysRow, 1);
  screen.Write(blankRow);

  screen.MoveCursor(kStatusRow, 2);
  screen.Write(t.userName);
  // Each field at its own column of the row: a name that reaches the title gives way to it,
  // where an advance past the column would push the rest onto the keys' row.
  screen.MoveCursor(kStatusRow, titleColumn);
  screen.Write(title);
  screen.MoveCursor(kStatusRow, kSpeedColumn);
  screen.Write("{" + t.lineSpeedText + "}");
  screen.MoveCursor(kStatusRow, kMinutesColumn);
  screen.WriteLine(NumberText(t.minutesLeft) + " ");

  screen.MoveCursor(kKeysRow, 2);
  screen.Write("[F2]=User Statistic's");
  screen.MoveCursor(kKeysRow, 33);
  screen.Write("[F7]=Chat On");
  screen.MoveCursor(kKeysRow, 56);
  screen.Write("[F10]=Return to WILDCAT!");
  held.reset();

  screen.SetScrollRegion(1, kTextAreaBottom);
  PrintYellow(t);
  NewLine(t);
  screen.MoveCursor(1, 1, true);
}

void OnMinuteTick(TermState& t) {
  --t.minutesLeft;
  Screen& screen = t.platform.screen;
  const int row = screen.CursorRow();
  const int column = screen.CursorColumn();
  const std::uint8_t attribute = screen.AttributeAt(row, column);

  screen.SetScrollRegion(1, kStatusRow);
  screen.SetColor(kStatusForeground, kStatusBackground);
  screen.MoveCursor(kStatusRow, kMinutesColumn, false);
  {
    HeldRows held(screen);
    screen.WriteField5(NumberText(t.minutesLeft));
  }

  screen.SetScrollRegion(1, kTextAreaBottom);
  screen.SetColor(attribute & 0x0F, 0);
  screen.MoveCursor(row, column, true);

  // The count only ever goes down, one a tick, so each warning comes once.
  for (const std::int16_t minutes : kWarningMinutes) {
    if (t.minutesLeft == minutes) {
      Warn(t, minutes);
      return;
    }
  }
  // A count that starts at or below zero is used up too, or it would never end the visit.
  if (t.minutesLeft <= 0) EndForTimeLimit(t);
}

}  // namespace quarrigan
