// The print routines: bytes to the caller, cells on the console.
#include "term/output.h"

#include <gtest/gtest.h>

#include "runtime/endings.h"
#include "testing/ansi.h"
#include "testing/terminal_rig.h"

namespace quarrigan {
namespace {

TEST(Output, ColourPiecesAndLineEnds) {
  TerminalRig rig;
  PrintYellow(rig.t, "T");
  NewLine(rig.t);
  PrintCyan(rig.t, "T1");
  PrintRed(rig.t, "T2");
  PrintWhite(rig.t);
  EXPECT_EQ(rig.caller.Received(),
            ansi::kYellow + "T\r\n" + ansi::kCyan + "T1" + ansi::kRed + "T2" + ansi::kWhite);
  EXPECT_EQ(rig.screen.At(1, 1).attribute, MakeAttribute(14, 0));
  EXPECT_EQ(rig.screen.At(2, 1).attribute, MakeAttribute(11, 0));
  // T1 fills columns 1 and 2 of row 2, so T2 starts at column 3 and the later w lands at 5.
  EXPECT_EQ(rig.screen.At(2, 3).attribute, MakeAttribute(12, 0));
  EXPECT_TRUE(rig.t.outText.empty());
  EXPECT_TRUE(rig.t.ansiPrefix.empty());
  // A colour with no text still colours what the console shows next.
  rig.screen.Write("w");
  EXPECT_EQ(rig.screen.At(2, 5), (Cell{'w', MakeAttribute(15, 0)}));
}

TEST(Output, MonoAndUnknownModesSendNoEscape) {
  // In mono mode the colour and clear texts are empty and WriteSerial skips empty bytes, so
  // SendClear puts nothing on the line.
  TerminalRig rig(/*colour=*/false);
  PrintGreen(rig.t, "hello");
  SendClear(rig.t);
  NewLine(rig.t);
  EXPECT_EQ(rig.caller.Received(), "hello\r\n");
}

TEST(Output, SendClearSendsAPendingTextBehindTheClear) {
  TerminalRig rig;
  rig.t.outText = "pending";
  // SendText writes the prefix before the text; the other way round, the clear would wipe the
  // pending text from the caller's screen.
  SendClear(rig.t);
  EXPECT_EQ(rig.caller.Received(), "\x1b[2J\x1b[Hpending");
  EXPECT_EQ(rig.screen.TrimmedRowText(1), "pending");
}

TEST(Output, NewLineWithAnEchoPendingRepeatsTheKeyOnce) {
  TerminalRig rig;
  rig.t.outText = "k";
  rig.t.echoPending = true;
  // The first call spends echoPending: it repeats k and ends no line. The second finds the flag
  // down and outText empty, and sends just CR LF.
  NewLine(rig.t);
  NewLine(rig.t);
  EXPECT_EQ(rig.caller.Received(), "k\r\n");
  EXPECT_EQ(rig.screen.TrimmedRowText(1), "k");
  EXPECT_EQ(rig.screen.CursorRow(), 2);
}

TEST(Output, LocalModeWritesTheConsoleOnly) {
  TerminalRig rig;
  rig.t.localMode = 1;
  // Outside local mode, a line without carrier would end the visit at the first print; here
  // CheckCarrier returns before it looks at the carrier.
  rig.caller.StartWithoutCarrier();
  PrintRed(rig.t, "x");
  NewLine(rig.t);
  EXPECT_EQ(rig.caller.Received(), "");
  EXPECT_EQ(rig.screen.TrimmedRowText(1), "x");
}

TEST(Output, LostCarrierReachesTheConsoleButNotTheLine) {
  TerminalRig rig;
  for (int row = 1; row <= 25; ++row) {
    rig.screen.MoveCursor(row, 1);
    rig.screen.Write("status");
  }
  rig.caller.StartWithoutCarrier();
  // SendText writes to the console first and checks the carrier before it sends the caller a byte,
  // so not even the colour escape goes out. CheckCarrier then clears the console, and the text
  // with it.
  EXPECT_THROW(PrintCyan(rig.t, "never sent"), DoorExit);
  EXPECT_EQ(rig.caller.Received(), "");
  EXPECT_EQ(rig.t.exitReason, ExitReason::kCarrierDropped);
  EXPECT_EQ(rig.t.localMode, 1);
  // The whole screen, status rows included, holds only the message.
  EXPECT_EQ(rig.screen.TrimmedRowText(2), "Carrier Dropped !!!");
  EXPECT_EQ(rig.screen.At(2, 1).attribute, MakeAttribute(12, 0));
  for (int row : {1, 3, 24, 25}) EXPECT_EQ(rig.screen.TrimmedRowText(row), "") << row;
}

}  // namespace
}  // namespace quarrigan
