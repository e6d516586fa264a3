// The line editor against a scripted caller and sysop.
#include "term/line_editor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runtime/endings.h"
#include "runtime/keys.h"
#include "term/status_line.h"
#include "testing/ansi.h"
#include "testing/terminal_rig.h"

namespace quarrigan {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;

TEST(ReadLine, EchoesBackspacesAndEndsWithCrLf) {
  struct Case {
    std::string typed, answer, echoed;
  };
  // The literal with three DELs is cut before c because c is a hex digit and would be read as part
  // of \x7f. Its third DEL finds nothing left to erase, so two erasures are echoed. In Odd Man\r\n
  // the LF stays unread, since ReadLine returns at the CR.
  const std::vector<Case> cases = {
      {"\r", "", "\r\n"},
      {"\b\a\r", "", "\r\n"},  // nothing to erase: nothing echoed
      {"ab\bc\r", "ac", "ab\b \bc\r\n"},
      {"x\ay\r", "y", "x\b \by\r\n"},
      {"a\x1b\n\x01\r", "a", "a\r\n"},  // other controls drop
      {"ab\x7f\x7f\x7f"
       "c\r",
       "c", "ab\b \b\b \bc\r\n"},            // DEL erases, as Backspace does
      {"x\x1b[Dy\x1bOB\r", "xy", "xy\r\n"},  // a caller's cursor keys are no text
      {"Odd Man\r\n", "Odd Man", "Odd Man\r\n"},
      {"\x82\xdb\r", "\x82\xdb", "\x82\xdb\r\n"},
  };
  for (const Case& c : cases) {
    TerminalRig rig;
    rig.caller.TypeAt(0ms, c.typed);
    ReadLine(rig.t);
    EXPECT_EQ(rig.t.inputText, c.answer) << c.typed;
    EXPECT_EQ(rig.caller.Received(), c.echoed) << c.typed;
    EXPECT_FALSE(rig.t.echoPending);
  }
}

// Keys that arrived together are echoed together; the last of them, and a key alone, at once.
TEST(ReadLine, SendsAnEchoAtOnceUnlessMoreKeysWait) {
  TerminalRig rig;
  rig.caller.TypeAt(0ms, "ab");
  rig.caller.TypeAt(1000ms, "\b");
  rig.caller.TypeAt(2000ms, "\r");
  ReadLine(rig.t);
  EXPECT_EQ(rig.caller.Received(), "ab\b \b\r\n");
  // The echo of a is held because b already waits; b and the later erasure are each sent at once.
  // Enter adds no send, as its branch of ReadLine returns without SendEcho.
  EXPECT_EQ(rig.wait.SendCount(), 2);

  TerminalRig local;
  local.t.localMode = 1;
  local.keyboard.TypeAt(0ms, "x");
  local.keyboard.TypeAt(1000ms, "\r");
  ReadLine(local.t);
  EXPECT_EQ(local.wait.SendCount(), 1);
}

TEST(ReadLine, LocalEraseMovesTheConsoleCursorBack) {
  TerminalRig rig;
  rig.keyboard.TypeAt(0ms, "ab\b\r");
  ReadLine(rig.t);
  EXPECT_EQ(rig.t.inputText, "a");
  EXPECT_EQ(rig.screen.TrimmedRowText(1), "a");
  EXPECT_EQ(rig.screen.CursorRow(), 2);
}

// SplitStackedAnswers cuts at the first semicolon: 1 is the answer, and 5;odd becomes 5 CR odd CR
// in typeAhead. NextKey empties that queue before it looks at the keyboard or the line, so the two
// later calls need no new typing. Both stacked answers are echoed again as they are taken.
TEST(ReadLine, StackedAnswersAreTypedIntoTheFollowingCalls) {
  TerminalRig rig;
  rig.caller.TypeAt(0ms, "1;5;odd\r");
  ReadLine(rig.t);
  EXPECT_EQ(rig.t.inputText, "1");
  EXPECT_EQ(rig.t.typeAhead, "5\rodd\r");
  ReadLine(rig.t);
  EXPECT_EQ(rig.t.inputText, "5");
  ReadLine(rig.t);
  EXPECT_EQ(rig.t.inputText, "odd");
  EXPECT_EQ(rig.caller.Received(), "1;5;odd\r\n5\r\nodd\r\n");

  struct Case {
    std::string typed, answer, queued;
  };
  // A semicolon at the end stacks one bare Enter. With ;; the rest after the cut is one semicolon,
  // which turns into a CR, and the closing CR makes two.
  for (const Case& c :
       std::vector<Case>{{";\r", "", "\r"}, {"A;\r", "A", "\r"}, {";;\r", "", "\r\r"}}) {
    TerminalRig stacked;
    stacked.caller.TypeAt(0ms, c.typed);
    ReadLine(stacked.t);
    EXPECT_EQ(stacked.t.inputText, c.answer) << c.typed;
    EXPECT_EQ(stacked.t.typeAhead, c.queued) << c.typed;
  }
}

TEST(ReadLine, OverLongLinesKeepTheFirst255Characters) {
  TerminalRig rig;
  const std::string typed(300, 'z');
  rig.caller.TypeAt(0ms, typed + "\r");
  ReadLine(rig.t);
  EXPECT_EQ(rig.t.inputText, std::string(255, 'z'));
  EXPECT_EQ(rig.caller.Received(), typed + "\r\n");
}

TEST(ReadLine, LocalKeyComesFirstAndExtendedKeysAreIgnored) {
  TerminalRig rig;
  rig.caller.TypeAt(0ms, "c");
  rig.keyboard.TypeAt(0ms, "s");
  rig.keyboard.PressAt(0ms, ExtendedKey(kScanUp));
  // Enter comes a second later because local keys go first: at 0 ms it would end the line at s,
  // with the caller's c unread.
  rig.keyboard.PressAt(1s, "\r");
  ReadLine(rig.t);
  EXPECT_EQ(rig.t.inputText, "sc");
}

TEST(ReadLine, ThreeMinuteTicksWithoutALineEndTheVisit) {
  TerminalRig rig;
  // ReadLine measures the wait by how far minutesLeft has fallen since it began, so without the
  // running minute timer the limit would not be met.
  rig.t.events.StartTimer([&rig] { OnMinuteTick(rig.t); });
  rig.caller.TypeAt(30s, "12");  // typing without Enter renews nothing
  // GiveUpForNoInput asks for two line ends, but the first NewLine is spent on the pending echo,
  // so one CR LF follows the repeated 2.
  EXPECT_THROW(ReadLine(rig.t), DoorExit);
  EXPECT_EQ(rig.t.exitReason, ExitReason::kNoInput);
  EXPECT_EQ(rig.clock.Now(), 180s);
  // The pending echo repeats the last key once before the message.
  EXPECT_THAT(rig.caller.Received(), EndsWith("12"
                                              "2\r\n" +
                                              ansi::kWhite + "No input in " + ansi::kRed + "3" +
                                              ansi::kWhite + " minutes! \r\n"));
}

TEST(ReadLine, CarrierLostWhileTyping) {
  TerminalRig rig;
  rig.caller.TypeAt(0ms, "hel");
  rig.caller.DropCarrierAt(5s);
  rig.caller.TypeAt(6s, "lo\r");
  EXPECT_THROW(ReadLine(rig.t), DoorExit);
  EXPECT_EQ(rig.t.exitReason, ExitReason::kCarrierDropped);
  // CheckCarrier goes local before it ends the visit, so that nothing more is written to the dead
  // line.
  EXPECT_EQ(rig.t.localMode, 1);
  EXPECT_EQ(rig.caller.Received(), "hel");
  EXPECT_EQ(rig.screen.TrimmedRowText(2), "Carrier Dropped !!!");
  EXPECT_EQ(rig.screen.RegionBottom(), 25);
}

TEST(ReadLine, NeverTouchesTheLineInLocalMode) {
  TerminalRig rig;
  rig.t.localMode = 1;
  // The caller's bytes are due two seconds before the local ones, so an editor that read the line
  // at all would answer remote.
  rig.caller.TypeAt(0ms, "remote\r");
  rig.keyboard.TypeAt(2s, "local\r");
  ReadLine(rig.t);
  EXPECT_EQ(rig.t.inputText, "local");
  EXPECT_EQ(rig.caller.Received(), "");
}

TEST(PressEnter, SendsThePromptAndTakesAStackedAnswer) {
  TerminalRig rig;
  rig.t.typeAhead = "x\r";
  PressEnter(rig.t);
  EXPECT_EQ(rig.caller.Received(), ansi::kYellow + "Press [" + ansi::kRed + "ENTER" +
                                       ansi::kYellow + "] to continue...x\r\n");
}

}  // namespace
}  // namespace quarrigan
