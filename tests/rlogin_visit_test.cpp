// Whole visits of a caller whom rlogin's start-up introduced: no drop file is read, and the
// name, colour, speed and minutes are the start-up's and the command line's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "door/rlogin_caller.h"
#include "runtime/keys.h"
#include "testing/ansi.h"
#include "testing/fake_board.h"

namespace quarrigan {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// A board's folder of a door game server: its configuration and scores, no drop file.
std::unique_ptr<FakeBoard> ServerBoard(const RloginStartup& startup, int minutes) {
  auto board = std::make_unique<FakeBoard>();
  board->RemoveFile("CALLINFO.BBS");
  board->launch.rlogin = true;
  board->launch.socketDescriptor = 3;  // as the program sets it for the accepted connection
  board->commandLine = "RLOGIN";
  const RloginCaller caller = RloginCallerOf(startup, "TEST", minutes);
  EXPECT_TRUE(caller.accepted) << caller.refusal;
  board->givenCaller = caller.info;
  return board;
}

TEST(RloginVisit, TheStartUpsCallerPlaysInColourAtTheStartUpsSpeed) {
  auto board = ServerBoard({"ann", "[test]Ann Able", "ansi/38400"}, 30);
  board->keyboard.PressAt(1s, ExtendedKey(kScanF10));
  EXPECT_EQ(board->Run(), 0);
  EXPECT_THAT(board->caller.Received(), StartsWith(ansi::kClear + ansi::kYellow));
  EXPECT_THAT(board->LogLines(), ElementsAre("\"IN: Ann Able 14:30 12-22-2026 38400 COLOR\"",
                                             "\"OUT: 14:30 Forced Off By Sysop\""));
  // The speed from the terminal type; two of the 30 minutes kept back, as from any board's
  // allowance.
  std::string status(80, ' ');
  status.replace(1, 8, "Ann Able");
  status.replace(27, 23, "Quarrigan Version # 1.0");
  status.replace(59, 7, "{38400}");
  status.replace(75, 5, " 28  ");
  EXPECT_EQ(board->screen.RowText(24), status);
  EXPECT_TRUE(board->ErrorLogLines().empty());
}

TEST(RloginVisit, AnUnknownTerminalIsServedPlain) {
  auto board = ServerBoard({"bob", "bob", "dumb"}, 60);
  board->keyboard.PressAt(1s, ExtendedKey(kScanF10));
  EXPECT_EQ(board->Run(), 0);
  EXPECT_THAT(board->caller.Received(), Not(HasSubstr("\x1b[")));
  EXPECT_EQ(board->LogLines().front(), "\"IN: bob 14:30 12-22-2026  MONO\"");
}

}  // namespace
}  // namespace quarrigan
