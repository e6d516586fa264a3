// The local keyboard on a pipe and on a pty: raw mode and back, keys, the wait for a sequence.
#include "runtime/posix/posix_keyboard.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "runtime/keys.h"
#include "testing/test_pty.h"

namespace quarrigan {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Tests type into fds_[1] while the keyboard reads fds_[0]. Keyboards are locals of the test
// bodies, so they are gone before TearDown() closes the read end.
class KeyboardPipe : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(fds_), 0); }
  void TearDown() override {
    CloseWrite();
    close(fds_[0]);
  }
  int ReadEnd() const { return fds_[0]; }
  void Type(std::string_view bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void CloseWrite() {
    if (fds_[1] >= 0) close(fds_[1]);
    // Marks the end as closed, so that the CloseWrite() in TearDown() does nothing after a test
    // has already called it; a second close() could hit a reused descriptor number.
    fds_[1] = -1;
  }

  int fds_[2] = {-1, -1};
};

TEST_F(KeyboardPipe, AStandardInputThatIsNoTerminalIsNotRead) {
  PosixKeyboard keyboard(ReadEnd());
  Type("a");
  EXPECT_EQ(keyboard.ReadKey(), "");
  EXPECT_EQ(keyboard.Descriptor(), -1);
  EXPECT_FALSE(keyboard.InRawMode());

  PosixKeyboard never(ReadEnd(), KeyboardMode::kNever);
  EXPECT_EQ(never.ReadKey(), "");
  EXPECT_EQ(never.Descriptor(), -1);
}

TEST_F(KeyboardPipe, KeysComeOneByOne) {
  PosixKeyboard keyboard(ReadEnd(), KeyboardMode::kAlways);
  EXPECT_EQ(keyboard.Descriptor(), ReadEnd());
  // Six bytes make four keys: ESC O Q is one function key and 0x7f arrives as kBackspace, so the
  // fifth call finds nothing left.
  Type("ab\x1bOQ\x7f");
  EXPECT_EQ(keyboard.ReadKey(), "a");
  EXPECT_EQ(keyboard.ReadKey(), "b");
  EXPECT_EQ(keyboard.ReadKey(), ExtendedKey(kScanF2));
  EXPECT_EQ(keyboard.ReadKey(), std::string(1, kBackspace));
  EXPECT_EQ(keyboard.ReadKey(), "");
}

TEST_F(KeyboardPipe, ALoneEscapeIsGivenAfterTheWait) {
  PosixKeyboard keyboard(ReadEnd(), KeyboardMode::kAlways, 20ms);
  Type("\x1b");
  // Taken before ReadKey(), so the measured time covers the whole 20 ms for which ESC is held as a
  // possible start of a sequence.
  const auto start = SteadyClock::now();
  EXPECT_EQ(keyboard.ReadKey(), std::string(1, kEscape));
  EXPECT_GE(SteadyClock::now() - start, 20ms);
  EXPECT_EQ(keyboard.ReadKey(), "");
}

TEST_F(KeyboardPipe, TheRestOfASequenceIsAwaited) {
  PosixKeyboard keyboard(ReadEnd(), KeyboardMode::kAlways, 10s);
  Type("\x1b[2");
  // ReadKey() blocks this thread, so a second one types the rest, completing ESC [ 2 1 ~. The wait
  // is 10 s and the bound 5 s: sleeping out the whole wait would fail the test.
  std::thread terminal([this] {
    std::this_thread::sleep_for(20ms);
    Type("1~");
  });
  const auto start = SteadyClock::now();
  // EXPECT rather than ASSERT: leaving the test before join() would destroy a joinable thread,
  // which terminates the program.
  EXPECT_EQ(keyboard.ReadKey(), ExtendedKey(kScanF10));
  EXPECT_LT(SteadyClock::now() - start, 5s);
  terminal.join();
}

TEST_F(KeyboardPipe, AClosedInputStopsBeingWaitedOn) {
  PosixKeyboard keyboard(ReadEnd(), KeyboardMode::kAlways);
  Type("x");
  CloseWrite();
  EXPECT_EQ(keyboard.ReadKey(), "x");
  // The end is read once the wait has reported the descriptor again.
  keyboard.MarkReadable();
  // A pipe gives its buffered bytes before its end, so x came first and this read finds the end.
  // From then on poll() would report the descriptor at once each time, hence the -1.
  EXPECT_EQ(keyboard.ReadKey(), "");
  EXPECT_EQ(keyboard.Descriptor(), -1);
}

bool WaitReadable(int fd) {
  pollfd entry{fd, POLLIN, 0};
  return poll(&entry, 1, 2000) == 1;
}

TEST(KeyboardTerminal, RawModeWhileItLivesAndTheSettingsBackAfter) {
  TestPty pty;
  ASSERT_TRUE(pty.Ok());
  termios before{};
  ASSERT_EQ(tcgetattr(pty.Slave(), &before), 0);
  {
    PosixKeyboard keyboard(pty.Slave());
    EXPECT_TRUE(keyboard.InRawMode());
    EXPECT_EQ(keyboard.Descriptor(), pty.Slave());
    termios raw{};
    ASSERT_EQ(tcgetattr(pty.Slave(), &raw), 0);
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(raw.c_iflag & ICRNL, 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);  // the screen's bytes untranslated
    // With both at 0, read() returns at once, giving zero bytes when no key waits.
    EXPECT_EQ(raw.c_cc[VMIN], 0);
    EXPECT_EQ(raw.c_cc[VTIME], 0);

    pty.Type("\x1b[A\r\x03");
    ASSERT_TRUE(WaitReadable(pty.Slave()));
    // Four bytes are expected: two for the extended key, then CR and 0x03.
    std::string keys;
    // The pty may hand the bytes over in pieces.
    for (int tries = 0; tries < 10 && keys.size() < 4; ++tries) {
      for (std::string key = keyboard.ReadKey(); !key.empty(); key = keyboard.ReadKey()) {
        keys += key;
      }
      if (keys.size() < 4) WaitReadable(pty.Slave());
    }
    EXPECT_EQ(keys, ExtendedKey(kScanUp) + "\r\x03");  // Ctrl-C is a key, not a signal
    EXPECT_EQ(pty.Shown(10), "");                      // nothing echoed

    // Stopped before the program's last lines, which end in LF alone.
    keyboard.Stop();
    termios stopped{};
    ASSERT_EQ(tcgetattr(pty.Slave(), &stopped), 0);
    EXPECT_EQ(stopped.c_oflag, before.c_oflag);
    EXPECT_EQ(stopped.c_lflag, before.c_lflag);
  }
  // The destructor has now run on a keyboard already stopped, and the settings must still be those
  // found at first.
  termios after{};
  ASSERT_EQ(tcgetattr(pty.Slave(), &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
}

}  // namespace
}  // namespace quarrigan
