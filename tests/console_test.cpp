// A sysop watching a whole visit through the console socket and pressing the sysop keys there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "console/console_session.h"
#include "console/console_socket.h"
#include "console/merged_keyboard.h"
#include "runtime/keys.h"
#include "testing/fake_board.h"
#include "testing/serve_console.h"

namespace quarrigan {
namespace {

using ::testing::HasSubstr;

std::string TextOf(const Screen& screen) {
  std::string text;
  for (int row = 1; row <= Screen::kRows; ++row) text += screen.TrimmedRowText(row) + "\n";
  return text;
}

TEST(Console, WatcherAtTheMenuShowsTheRecordWithF2AndSendsTheCallerBackWithF10) {
  auto board = FakeBoard::RemoteCaller("John Doe", "COLOR");
  std::string log;
  ConsoleSocket console(board->screen, board->Path("run"),
                        [&log](const std::string& line) { log += line; });
  ASSERT_TRUE(console.Open("2"));
  MergedKeyboard keys(board->keyboard, console);
  board->UseKeyboard(keys);
  board->caller.TypeAt(0s, "\r\r\r\r");  // title, new player, champion, statistics: the menu

  WatcherSession watcher;
  ASSERT_TRUE(watcher.Connect(console.Path(), wire::kModeWatch));
  enum { kAtMenu, kInRecord, kRecordLeft, kDone } step = kAtMenu;
  std::string menuLocal, menuWatched, recordLocal, recordWatched;
  // The real wait services the socket in poll(); here every simulated wait does.
  board->wait().SetObserver([&] {
    ServeConsole(console);
    console.Flush();
    ASSERT_TRUE(watcher.Receive());
    const std::string watched = TextOf(watcher.Mirror());
    if (step == kAtMenu && watched.find("of your choice") != std::string::npos) {
      menuLocal = TextOf(board->screen);
      menuWatched = watched;
      watcher.SendKey(ExtendedKey(kScanF2));
      step = kInRecord;
    } else if (step == kInRecord && watched.find("[Press any Key]") != std::string::npos) {
      recordLocal = TextOf(board->screen);
      recordWatched = watched;
      watcher.SendKey("x");
      step = kRecordLeft;
    } else if (step == kRecordLeft && watched.find("[Press any Key]") == std::string::npos) {
      watcher.SendKey(ExtendedKey(kScanF10));
      step = kDone;
    }
    ServeConsole(console);
  });

  EXPECT_EQ(board->Run(), 0);
  console.Close("Forced Off By Sysop");
  EXPECT_EQ(step, kDone);
  EXPECT_EQ(menuWatched, menuLocal);
  EXPECT_THAT(menuWatched, HasSubstr("[F2]=User Statistic's"));
  EXPECT_EQ(recordWatched, recordLocal);
  EXPECT_THAT(recordWatched, HasSubstr("Displaying user status for John Doe\n\n"
                                       "   Security Level      : 10\n"));
  EXPECT_THAT(recordWatched, HasSubstr("   Users Password      : ******\n"));
  // The key after the record went to the record, not to the menu's answer.
  EXPECT_THAT(board->caller.Received(), HasSubstr("Sysop is finished.  The Quarrigan will now "
                                                  "resume.\r"));
  EXPECT_EQ(board->door().exitReason, ExitReason::kForcedOff);
  EXPECT_EQ(board->LogLines().back(), "\"OUT: 14:33 Forced Off By Sysop\"");

  // The watcher saw the goodbye and was told how the visit ended.
  EXPECT_FALSE(watcher.Receive());
  EXPECT_TRUE(watcher.Ended());
  EXPECT_EQ(watcher.EndText(), "Forced Off By Sysop");
  EXPECT_EQ(TextOf(watcher.Mirror()), TextOf(board->screen));
  EXPECT_THAT(TextOf(watcher.Mirror()), HasSubstr("Please Wait..."));
  EXPECT_EQ(log, "");
}

// A door without a terminal of its own: the watcher's keyboard is the only one, and when it
// goes during the record nobody is left to press the key the record waits for.
TEST(Console, WatcherWhoDetachesDuringTheRecordLeavesTheVisitToGoOn) {
  auto board = FakeBoard::RemoteCaller("John Doe", "COLOR");
  board->keyboard.SetAbsent();
  ConsoleSocket console(board->screen, board->Path("run"), [](const std::string&) {});
  ASSERT_TRUE(console.Open("2"));
  MergedKeyboard keys(board->keyboard, console);
  board->UseKeyboard(keys);
  board->caller.TypeAt(0s, "\r\r\r\r");  // to the menu
  board->caller.TypeAt(100s, "1\r");     // the first turn, after the record
  board->caller.DropCarrierAt(150s);

  auto watcher = std::make_unique<WatcherSession>();
  ASSERT_TRUE(watcher->Connect(console.Path(), wire::kModeWatch));
  bool pressedF2 = false;
  std::optional<Millis> detachedAt;  // when the watcher went
  board->wait().SetObserver([&] {
    ServeConsole(console);
    console.Flush();
    if (!watcher) return;
    ASSERT_TRUE(watcher->Receive());
    const std::string watched = TextOf(watcher->Mirror());
    if (!pressedF2 && watched.find("of your choice") != std::string::npos) {
      watcher->SendKey(ExtendedKey(kScanF2));
      pressedF2 = true;
    } else if (pressedF2 && watched.find("[Press any Key]") != std::string::npos) {
      watcher.reset();  // Ctrl-]
      detachedAt = board->clock.Now();
      ServeConsole(console);  // the real wait wakes on the closed connection
    }
  });

  EXPECT_EQ(board->Run(), 0);
  console.Close();
  ASSERT_TRUE(detachedAt);
  const std::string received = board->caller.Received();
  const std::size_t resumed =
      received.find("\aSysop is finished.  The Quarrigan will now resume.\r");
  const std::size_t turn = received.find("Now where is that lucky coin of mine?");
  ASSERT_NE(resumed, std::string::npos);
  EXPECT_NE(turn, std::string::npos);
  EXPECT_LT(resumed, turn);
  EXPECT_EQ(board->door().exitReason, ExitReason::kCarrierDropped);
}

}  // namespace
}  // namespace quarrigan
