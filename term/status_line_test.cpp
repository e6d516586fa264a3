// The minute ticks: the minutes field, the warnings and the time limit.
#include "term/status_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runtime/endings.h"
#include "term/line_editor.h"
#include "testing/ansi.h"
#include "testing/terminal_rig.h"

namespace quarrigan {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;

// Draws the status rows on a rig's screen, then moves the test clock so that OnMinuteTick runs
// from inside Poll or ReadLine. StatusRig fills the terminal state, draws the rows and starts the
// timer; a test then compares the sysop's screen with the bytes the caller received. Text offsets
// count from 0 and columns from 1, so offset 75 is column 76. A visit that ends shows up as a
// DoorExit thrown through whichever call let the tick run.
std::string ScreenText(const Screen& screen) {
  std::string text;
  for (int row = 1; row <= Screen::kRows; ++row) text += screen.TrimmedRowText(row) + "\n";
  return text;
}

// The texts must be set before DrawStatusLine, which puts them on the screen once; a tick redraws
// only the minutes. The minutes have to fit 16 signed bits, so 32767 is the largest usable start.
struct StatusRig : TerminalRig {
  explicit StatusRig(int minutes, const std::string& name = "John Doe") {
    t.minutesLeft = static_cast<std::int16_t>(minutes);
    t.titleText = "Quarrigan";
    t.versionText = "Version # 1.0";
    t.userName = name;
    t.lineSpeedText = "2400";
    DrawStatusLine(t);
    t.events.StartTimer([this] { OnMinuteTick(t); });
  }
};

TEST(StatusLine, DrawsBothRowsAndClearsTheCaller) {
  StatusRig rig(43);
  EXPECT_EQ(rig.caller.Received(), ansi::kClear + ansi::kYellow + "\r\n");
  EXPECT_EQ(rig.screen.RowText(24).substr(59, 6), "{2400}");
  // The number's leading blank falls in column 76 and the digits in 77 and 78; the blank written
  // after them and the row's blue fill make up the rest.
  EXPECT_EQ(rig.screen.RowText(24).substr(75, 5), " 43  ");
  EXPECT_EQ(rig.screen.CursorRow(), 1);
  EXPECT_EQ(rig.screen.RegionBottom(), 23);
}

// Boards allow names of 30 characters and more, which reach the title's column: the name's
// tail gives way, and the title, speed, minutes and the keys' row stay where the sysop looks.
TEST(StatusLine, ANameReachingTheTitleKeepsEveryFieldInItsColumn) {
  const std::string name = "Christopher Montgomery-Smithsonian";
  StatusRig rig(43, name);
  const std::string status = rig.screen.RowText(24);
  // The 34-character name starts in column 2 and would run to column 35. The 23-character title
  // starts at (79 - 23) / 2 = 28 and overwrites it from there, leaving columns 2 to 27, which is
  // 26 characters.
  EXPECT_EQ(status.substr(1, 26), name.substr(0, 26));
  EXPECT_EQ(status.substr(27, 23), "Quarrigan Version # 1.0");
  EXPECT_EQ(status.substr(59, 6), "{2400}");
  EXPECT_EQ(status.substr(75, 5), " 43  ");
  // The 21 characters from column 2 end in column 22, so 10 blanks lead to column 33. The next 12
  // end in column 44, and 11 blanks lead to column 56.
  EXPECT_EQ(rig.screen.RowText(25), std::string(" [F2]=User Statistic's") + std::string(10, ' ') +
                                        "[F7]=Chat On" + std::string(11, ' ') +
                                        "[F10]=Return to WILDCAT! ");
  EXPECT_EQ(rig.screen.TrimmedRowText(23), "");
  EXPECT_EQ(rig.screen.CursorRow(), 1);
}

TEST(MinuteTick, RedrawsTheFieldAndRestoresCursorAndColour) {
  StatusRig rig(997);
  rig.screen.MoveCursor(5, 10);
  rig.screen.SetColor(10, 0);
  rig.screen.Write("x");
  // The set colour now differs from the colour of the x under the cursor, so the test can tell
  // which of the two a tick restores.
  rig.screen.SetColor(13, 0);
  rig.screen.MoveCursor(5, 10);
  rig.clock.Advance(60s);
  rig.t.events.Poll();
  EXPECT_EQ(rig.t.minutesLeft, 996);
  EXPECT_EQ(rig.screen.RowText(24).substr(75, 5), " 996 ");
  EXPECT_EQ(rig.screen.CursorRow(), 5);
  EXPECT_EQ(rig.screen.CursorColumn(), 10);
  // The colour after a tick is the one under the cursor, not the one set before it.
  rig.screen.Write("y");
  EXPECT_EQ(rig.screen.At(5, 10), (Cell{'y', MakeAttribute(10, 0)}));
  // A tick without a warning sends nothing: the caller still has just the bytes of the first
  // drawing.
  EXPECT_EQ(rig.caller.Received(), ansi::kClear + ansi::kYellow + "\r\n");
}

TEST(MinuteTick, MinutesOfAnySizeLeaveTheScreenWhereItIs) {
  struct Case {
    int minutes;
    std::vector<std::string> fields;  // columns 76 to 80: drawn, then after each tick
  };
  // With its leading blank 32767 takes six characters and the field holds five, so the last digit
  // is cut. 32766 and 32765 therefore look the same as the start.
  const std::vector<Case> cases = {
      {1440, {" 1440", " 1439", " 1438"}},
      {32767, {" 3276", " 3276", " 3276"}},
      {9999, {" 9999", " 9998", " 9997"}},
  };
  for (const Case& c : cases) {
    StatusRig rig(c.minutes);
    const std::string keys = rig.screen.RowText(25);
    EXPECT_EQ(rig.screen.TrimmedRowText(23), "") << c.minutes;
    EXPECT_EQ(rig.screen.RowText(24).substr(1, 8), "John Doe") << c.minutes;
    EXPECT_EQ(rig.screen.RowText(24).substr(75), c.fields[0]) << c.minutes;
    EXPECT_EQ(keys.substr(1, 21), "[F2]=User Statistic's") << c.minutes;
    EXPECT_EQ(rig.screen.At(25, 1).attribute, MakeAttribute(15, 1)) << c.minutes;

    // The 23rd line end scrolls the text area, leaving the cursor on an empty row 23. "typing"
    // then moves it to column 7, and any further scroll by a tick would show.
    for (int row = 1; row <= 23; ++row) rig.screen.WriteLine("game row " + std::to_string(row));
    rig.screen.Write("typing");
    const std::string before = ScreenText(rig.screen);
    for (std::size_t tick = 1; tick < c.fields.size(); ++tick) {
      rig.clock.Advance(60s);
      rig.t.events.Poll();
      EXPECT_EQ(rig.screen.RowText(24).substr(75), c.fields[tick]) << c.minutes;
    }
    std::string after = ScreenText(rig.screen);
    // The comparison stops at the name in row 24 because the minutes after it are meant to change;
    // the game rows all lie before it.
    EXPECT_EQ(after.substr(0, after.find("John Doe")), before.substr(0, before.find("John Doe")))
        << c.minutes;
    EXPECT_EQ(rig.screen.RowText(25), keys) << c.minutes;
    EXPECT_EQ(rig.screen.CursorRow(), 23) << c.minutes;
    EXPECT_EQ(rig.screen.CursorColumn(), 7) << c.minutes;
  }
}

TEST(MinuteTick, WarnsAtThreeTwoAndOneThenEndsTheVisit) {
  StatusRig rig(4);
  const std::string start = rig.caller.Received();
  // The Enter at 90 seconds keeps ReadLine running past the first tick, so the warning at 3
  // interrupts a partly typed line. The loop below then supplies ticks two to four.
  rig.caller.TypeAt(0ms, "ab");
  rig.caller.TypeAt(90s, "\r");
  ReadLine(rig.t);
  for (int tick = 2; tick <= 4; ++tick) {
    rig.clock.Advance(60s);
    if (tick < 4) {
      rig.t.events.Poll();
    } else {
      // The fourth tick brings the count from 4 to 0, and EndVisit's exception leaves through
      // Poll.
      EXPECT_THROW(rig.t.events.Poll(), DoorExit);
    }
  }
  EXPECT_EQ(rig.t.exitReason, ExitReason::kTimeLimit);
  // The first warning comes while "ab" is typed: the pending echo repeats the b.
  EXPECT_EQ(rig.caller.Received(), start + "ab" + "b" +
                                       "** You have 3 minutes remaining! **\n\a\r\n" + "\r\n" +
                                       "\r\n** You have 2 minutes remaining! **\n\a\r\n" +
                                       "\r\n** You have 1 minutes remaining! **\n\a\r\n" +
                                       ansi::kRed + "Time Limit has been Exceeded!\r");
  EXPECT_THAT(ScreenText(rig.screen), HasSubstr("** You have 1 minutes remaining! **\n"));
  EXPECT_THAT(ScreenText(rig.screen), HasSubstr("Time Limit has been Exceeded!"));
}

// The count is lowered before it is compared, so a start at 3 is first tested as 2.
TEST(MinuteTick, StartingAtThreeSkipsTheThreeMinuteWarning) {
  StatusRig rig(3);
  EXPECT_THROW(ReadLine(rig.t), DoorExit);
  EXPECT_THAT(rig.caller.Received(), ::testing::Not(HasSubstr("You have 3 minutes")));
  EXPECT_THAT(rig.caller.Received(), HasSubstr("You have 2 minutes"));
  EXPECT_EQ(rig.t.exitReason, ExitReason::kTimeLimit);
}

TEST(MinuteTick, LocalModeWarnsOnTheConsoleOnly) {
  StatusRig rig(2);
  // Set after the rig has drawn, so the drawing has already reached the caller; start holds those
  // bytes. The time limit message goes to WriteSerial without a mode test in the tick, so the
  // check on received bytes covers that call too.
  rig.t.localMode = 1;
  const std::string start = rig.caller.Received();
  EXPECT_THROW(ReadLine(rig.t), DoorExit);
  EXPECT_EQ(rig.caller.Received(), start);
  EXPECT_THAT(ScreenText(rig.screen), HasSubstr("Time Limit has been Exceeded!"));
  EXPECT_EQ(rig.t.exitReason, ExitReason::kTimeLimit);
}

// The first tick takes 0 to -1, which matches no warning and is caught by the test for zero or
// less.
TEST(MinuteTick, AnAllowanceAtOrBelowZeroEndsAtTheFirstTick) {
  StatusRig rig(0);
  EXPECT_THROW(ReadLine(rig.t), DoorExit);
  EXPECT_EQ(rig.t.exitReason, ExitReason::kTimeLimit);
  EXPECT_EQ(rig.clock.Now(), 60s);
}

}  // namespace
}  // namespace quarrigan
