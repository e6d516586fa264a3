// The sysop's keys during whole visits: chat, the user record and sending the caller back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runtime/keys.h"
#include "testing/ansi.h"
#include "testing/fake_board.h"

namespace quarrigan {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kF2 = ExtendedKey(kScanF2);
const std::string kF7 = ExtendedKey(kScanF7);
const std::string kF10 = ExtendedKey(kScanF10);

TEST(SysopChat, BothSidesTypeInTheirColoursAndTheTimerStands) {
  auto board = FakeBoard::RemoteCaller("John Doe", "COLOR");
  board->keyboard.PressAt(1s, kF7);
  // A cursor key is dropped whole; DEL erases, as Backspace does; CR LF is one Enter.
  board->caller.TypeAt(2s, "hi\x1b[A\x7fx\r\n");
  board->keyboard.TypeAt(150s, "yo\r");
  board->keyboard.PressAt(150s, "\x1b");
  board->keyboard.PressAt(151s, kF10);
  EXPECT_EQ(board->Run(), 0);
  const std::string& received = board->caller.Received();
  const std::string chat = "\r\n\r\n" + ansi::kGreen + "Sysop CHAT active...\r\n\r\n" + ansi::kRed +
                           "h" + ansi::kRed + "i" + "\b \b" + ansi::kRed + "x" + ansi::kRed +
                           "\r\n" + ansi::kBlue + "y" + ansi::kBlue + "o" + ansi::kBlue + "\r\n" +
                           "\r\n" + ansi::kGreen +
                           "Sysop CHAT Deactivated.  Press <ENTER> to continue...\r\n\r\n\r\n";
  EXPECT_THAT(received, HasSubstr(chat));
  // No minute passed while the chat had the timer suspended.
  EXPECT_EQ(board->door().minutesLeft, 43);
  EXPECT_THAT(board->ScreenText(), HasSubstr("Sysop, press ESC to exit."));
  EXPECT_THAT(received, Not(HasSubstr("Sysop, press ESC")));
}

// The minute that was running when the chat began goes on from where it stood: F7 at 40 s
// leaves 20 s of it, so after a chat that ends at 140 s the next minute is counted at 160 s.
TEST(SysopChat, TheMinuteGoesOnWithWhatWasLeftOfIt) {
  struct Case {
    std::chrono::milliseconds forcedOffAt;
    int minutesLeft;
  };
  for (const Case& c : {Case{159s, 43}, Case{161s, 42}}) {
    auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
    board->keyboard.PressAt(40s, kF7);
    board->keyboard.PressAt(140s, "\x1b");
    board->keyboard.PressAt(c.forcedOffAt, kF10);
    EXPECT_EQ(board->Run(), 0);
    EXPECT_EQ(board->door().minutesLeft, c.minutesLeft) << c.forcedOffAt.count();
  }
}

// The sysop's listing shows the chat while it runs, then what the chat interrupted, with the
// time that began; the chat's end by F10 leaves the listing to the exit.
TEST(SysopChat, TheListingShowsTheChatOnlyWhileItRuns) {
  for (const bool leftByEsc : {true, false}) {
    auto board = FakeBoard::RemoteCaller("John Doe", "COLOR");
    board->keyboard.PressAt(61s, kF7);
    if (leftByEsc) board->keyboard.PressAt(62s, "\x1b");
    board->keyboard.PressAt(63s, kF10);
    std::vector<std::string> seen;
    board->wait().SetObserver([&] {
      const std::string now = board->door().doing + " since " + board->door().doingSince;
      if (seen.empty() || seen.back() != now) seen.push_back(now);
    });
    EXPECT_EQ(board->Run(), 0);
    if (leftByEsc) {
      EXPECT_THAT(
          seen, ElementsAre("title since 14:30:00", "chat since 14:31:01", "title since 14:30:00"));
    } else {
      EXPECT_THAT(seen, ElementsAre("title since 14:30:00", "chat since 14:31:01"));
    }
    EXPECT_EQ(board->door().doing, "leaving");
  }
}

TEST(SysopChat, DoesNothingInLocalMode) {
  auto board = FakeBoard::CommandLineLocal();
  board->keyboard.PressAt(1s, kF7);
  board->keyboard.PressAt(2s, kF10);
  EXPECT_EQ(board->Run(), 0);
  EXPECT_THAT(board->ScreenText(), Not(HasSubstr("CHAT")));
}

TEST(SysopChat, CarrierLossEndsTheChatAndTheVisit) {
  auto board = FakeBoard::RemoteCaller("John Doe", "COLOR");
  board->keyboard.PressAt(1s, kF7);
  board->caller.DropCarrierAt(5s);
  EXPECT_EQ(board->Run(), 0);
  EXPECT_EQ(board->door().exitReason, ExitReason::kCarrierDropped);
  EXPECT_EQ(board->LogLines().back(), "\"OUT: 14:30 Carrier Dropped\"");
}

TEST(UserRecord, ShowsTheRecordLocallyAndMasksThePassword) {
  auto board = FakeBoard::RemoteCaller("john doe", "COLOR");
  board->WriteScores({{"", "12-01-2026", ""}, {"John Doe", "12-20-2026", " 100"}});
  board->keyboard.PressAt(1s, kF2);
  board->keyboard.PressAt(2s, kF10);  // F10 works while the record waits for its key
  std::string screen;
  board->wait().SetObserver([&] {
    if (screen.empty() && board->clock.Now() >= 1s) screen = board->ScreenText();
  });
  EXPECT_EQ(board->Run(), 0);
  EXPECT_EQ(board->door().exitReason, ExitReason::kForcedOff);
  EXPECT_THAT(board->caller.Received(),
              HasSubstr("\n\nPlease wait while Sam views your user record.\r\n" + ansi::kClear));
  EXPECT_THAT(screen, HasSubstr("\nDisplaying user status for John Doe\n\n"
                                "   Security Level      : 10\n"
                                "   Location            : Springfield\n"
                                "   Time Door Entered   : 14:29\n"
                                "   Users Password      : ******\n"
                                "   Date of Birth       : 01-02-1970\n"
                                "   Phone Number        : 555-0100\n"
                                "   Total Uploads       : 3\n"
                                "   Total Downloads     : 7\n"
                                "   Total Times On      : 42\n"
                                "   Last called on      : 12-21-2026\n\n"
                                "[Press any Key]"));
  EXPECT_THAT(screen, Not(HasSubstr("SECRET")));
}

TEST(UserRecord, AKeyResumesAndTheCallersTypingWaits) {
  auto board = FakeBoard::RemoteCaller("John Doe", "COLOR");
  board->keyboard.PressAt(1s, kF2);
  board->caller.TypeAt(2s, "\r");  // the title's Enter, typed while the sysop looks
  board->keyboard.TypeAt(3s, "q");
  board->keyboard.PressAt(4s, kF10);
  EXPECT_EQ(board->Run(), 0);
  EXPECT_THAT(board->caller.Received(),
              HasSubstr("\aSysop is finished.  The Quarrigan will now resume.\r\r\n"));
  // The Enter reached the title prompt after the record: the champion screen followed.
  EXPECT_THAT(board->caller.Received(), HasSubstr("Your name was not found"));
}

// Counts the places where a text occurs.
int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// A second F2 waits while the first record is shown; neither it nor anything else held may
// run once F10 has begun the exit, and F10 must not wait for the record's key.
TEST(UserRecord, F10DuringTheRecordEndsTheVisitOnceWhateverIsHeld) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;  // one a second from 1 s
  };
  const Case cases[] = {
      {"record, record, send back", {kF2, kF2, kF10}},
      {"record, record, chat, ESC, send back", {kF2, kF2, kF7, "\x1b", kF10}},
      {"record, chat, record, send back from the chat", {kF2, kF7, kF2, kF10}},
  };
  for (const Case& c : cases) {
    auto board = FakeBoard::RemoteCaller("John Doe", "COLOR");
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      board->keyboard.PressAt(std::chrono::seconds(1 + i), c.keys[i]);
    }
    EXPECT_EQ(board->Run(), 0) << c.name;
    EXPECT_EQ(board->door().exitReason, ExitReason::kForcedOff) << c.name;
    EXPECT_EQ(board->LogLines().back(), "\"OUT: 14:30 Forced Off By Sysop\"") << c.name;
    const std::string& received = board->caller.Received();
    EXPECT_EQ(Occurrences(received, "Sysop has requested that you return to "), 1) << c.name;
    // F10's own farewell and the exit's goodbye, each once.
    EXPECT_EQ(Occurrences(received, "Please Wait..."), 2) << c.name;
    EXPECT_EQ(Occurrences(received, "views your user record"), 1) << c.name;
  }
}

TEST(UserRecord, LocalModeShowsEmptyValuesAndResumesLocally) {
  auto board = FakeBoard::CommandLineLocal();
  board->keyboard.PressAt(1s, kF2);
  board->keyboard.TypeAt(2s, " ");
  board->keyboard.PressAt(3s, kF10);
  EXPECT_EQ(board->Run(), 0);
  EXPECT_THAT(board->ScreenText(), HasSubstr("Quarrigan has sucessfully resumed."));
  EXPECT_EQ(board->caller.Received(), "");
}

}  // namespace
}  // namespace quarrigan
