// Whole visits that lose the caller: the board's hang-up signal in every mode, a hang-up after
// any piece of output, and a modem whose carrier goes while the door waits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runtime/keys.h"
#include "testing/fake_board.h"

namespace quarrigan {
namespace {

using ::testing::HasSubstr;

const std::string kOut = "\"OUT: 14:30 Carrier Dropped\"";

// The score file holds a record for the name, dated today.
bool Saved(const FakeBoard& board, const std::string& name) {
  for (const std::string& line : board.Lines(kScoreFileName)) {
    if (line.rfind("\"" + name + "\",\"12-22-2026\"", 0) == 0) return true;
  }
  return false;
}

struct EndRequestCase {
  const char* mode;
  const char* commandLine;
  const char* localLine;  // line 28 of the drop file
  const char* player;
};

class BoardEndRequest : public testing::TestWithParam<EndRequestCase> {};

// The signal comes while the player thinks at the menu; the visit ends at once as on a lost
// carrier, saved and logged, whether or not a caller's line is open.
TEST_P(BoardEndRequest, EndsTheVisitAsALostCarrierAndSaves) {
  const EndRequestCase& c = GetParam();
  auto board = FakeBoard::RemoteCaller("John Doe", "COLOR");
  board->commandLine = c.commandLine;
  board->SetDoorInfoLine(28, c.localLine);
  const std::string toMenu = "\r\r\r\r";
  if (board->commandLine == "LOCAL" || std::string(c.localLine) == "LOCAL") {
    board->keyboard.TypeAt(0ms, toMenu);
  } else {
    board->caller.TypeAt(0ms, toMenu);
  }
  board->wait().RequestEndAt(20s);
  EXPECT_EQ(board->Run(), 0);
  EXPECT_EQ(board->door().exitReason, ExitReason::kCarrierDropped);
  EXPECT_EQ(board->clock.Now(), 20s);
  EXPECT_TRUE(Saved(*board, c.player)) << board->ReadFile(kScoreFileName);
  EXPECT_EQ(board->LogLines().back(), kOut);
  EXPECT_THAT(board->ScreenText(), HasSubstr("Carrier Dropped !!!"));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, BoardEndRequest,
    testing::Values(EndRequestCase{"CommandLineLocal", "LOCAL", "", "Sam Sysop"},
                    EndRequestCase{"DropFileLocal", "1", "LOCAL", "John Doe"},
                    EndRequestCase{"Remote", "1", "", "John Doe"}),
    [](const testing::TestParamInfo<EndRequestCase>& each) { return each.param.mode; });

// The caller's keys for a short visit, one answer a second: title, new player, champion,
// statistics, a turn, no more, and no listing.
void ScriptShortVisit(FakeBoard& board) {
  const char* answers[] = {"\r", "\r", "\r", "\r", "1\r", "\r", "5\r", "o\r", "n\r", "4\r", "n\r"};
  Millis at{0};
  for (const char* answer : answers) {
    board.caller.TypeAt(at, answer);
    at += 1s;
  }
}

TEST(HangUp, AfterAnyPieceOfOutputEndsTheVisitAtOnceAndSaves) {
  FakeBoard whole;
  ScriptShortVisit(whole);
  ASSERT_EQ(whole.Run(), 0);
  const int writes = whole.caller.WriteCount();
  ASSERT_GT(writes, 20);

  for (int write = 1; write <= writes; ++write) {
    SCOPED_TRACE("carrier gone with write " + std::to_string(write));
    FakeBoard board;
    ScriptShortVisit(board);
    board.caller.DropCarrierAtWrite(write);
    ASSERT_EQ(board.Run(), 0);
    ASSERT_TRUE(board.caller.DropTime());
    // Not a moment of simulated time passes once the caller has gone.
    EXPECT_EQ(board.clock.Now(), *board.caller.DropTime());
    if (board.door().scoresLoaded) {
      EXPECT_EQ(board.door().exitReason, ExitReason::kCarrierDropped);
      // The save ran after the screen was cleared for the lost carrier.
      const std::string screen = board.ScreenText();
      EXPECT_LT(screen.find("Carrier Dropped !!!"), screen.find("Updating Records..."));
      EXPECT_NE(screen.find("Updating Records..."), std::string::npos);
      EXPECT_EQ(board.LogLines().back(), kOut);
    }
  }
}

struct ModemDropCase {
  const char* where;
  std::string sysopKeys;  // pressed at 1 s
};

class ModemCarrierDrop : public testing::TestWithParam<ModemDropCase> {};

// The modem's carrier goes at 30.4 s, between two looks: the door, waiting at the title's
// prompt or in the chat, ends within the second, saved.
TEST_P(ModemCarrierDrop, EndsTheVisitWithinASecondOfSimulatedTime) {
  auto board = FakeBoard::RemoteCaller("John Doe", "COLOR");
  board->caller.CarrierSeenOnlyByLooks();
  board->caller.TypeAt(0ms, "\r\r\r\r");  // at the menu
  if (!GetParam().sysopKeys.empty()) board->keyboard.PressAt(1s, GetParam().sysopKeys);
  board->caller.DropCarrierAt(30'400ms);
  EXPECT_EQ(board->Run(), 0);
  EXPECT_EQ(board->door().exitReason, ExitReason::kCarrierDropped);
  EXPECT_GE(board->clock.Now(), 30'400ms);
  EXPECT_LE(board->clock.Now(), 31'400ms);
  EXPECT_TRUE(Saved(*board, "John Doe"));
  EXPECT_EQ(board->LogLines().back(), kOut);
}

INSTANTIATE_TEST_SUITE_P(Waits, ModemCarrierDrop,
                         testing::Values(ModemDropCase{"AtAPrompt", ""},
                                         ModemDropCase{"InTheChat", ExtendedKey(kScanF7)},
                                         ModemDropCase{"InTheUserRecord", ExtendedKey(kScanF2)}),
                         [](const testing::TestParamInfo<ModemDropCase>& each) {
                           return each.param.where;
                         });

}  // namespace
}  // namespace quarrigan
