// The write-everything loop and the bounded drain at the end, on descriptors that stop taking
// bytes.
#include "runtime/posix/descriptor_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "runtime/posix/signals.h"
#include "testing/descriptors.h"
#include "testing/test_pty.h"

namespace quarrigan {
namespace {

using namespace std::chrono_literals;

TEST(WriteFully, EverythingArrivesThroughAFullPipeThatIsBeingRead) {
  Pipe pipe;
  fcntl(pipe.writeEnd->get(), F_SETFL, O_NONBLOCK);
  const std::string text(200'000, 'q');  // several times what a pipe holds
  std::string received;
  std::thread reader([&] { received = Drain(pipe.readEnd->get(), 500); });
  const WriteResult result = WriteFully(pipe.writeEnd->get(), text, false, 5s);
  reader.join();
  EXPECT_EQ(result.outcome, WriteOutcome::kDone);
  EXPECT_EQ(received, text);
}

// The limit is on a stall, not on the whole write: a slow reader that keeps taking bytes is
// served for as long as it takes, well past the limit.
TEST(WriteFully, ASlowReaderThatKeepsReadingIsNoStall) {
  Pipe pipe;
  fcntl(pipe.writeEnd->get(), F_SETFL, O_NONBLOCK);
  const std::string text(256 * 1024, 'q');  // four full pipes
  std::string received;
  std::thread reader([&] {
    char chunk[4096];
    while (received.size() < text.size()) {
      std::this_thread::sleep_for(10ms);
      const ssize_t got = read(pipe.readEnd->get(), chunk, sizeof chunk);
      if (got <= 0) break;
      received.append(chunk, static_cast<std::size_t>(got));
    }
  });
  // 48 reads of 4 KB after the pipe is full, 10 ms apart: half a second against a limit of
  // 300 ms.
  const WriteResult result = WriteFully(pipe.writeEnd->get(), text, false, 300ms);
  pipe.writeEnd.reset();  // a write given up early ends the reader too
  reader.join();
  EXPECT_EQ(result.outcome, WriteOutcome::kDone);
  EXPECT_EQ(received.size(), text.size());
}

TEST(WriteFully, ADescriptorNobodyReadsIsAStallAndAClosedOneAFailure) {
  Pipe pipe;
  fcntl(pipe.writeEnd->get(), F_SETFL, O_NONBLOCK);
  EXPECT_EQ(WriteFully(pipe.writeEnd->get(), std::string(200'000, 'q'), false, 50ms).outcome,
            WriteOutcome::kStalled);
  const int closed = dup(pipe.writeEnd->get());
  close(closed);
  const WriteResult failed = WriteFully(closed, "x", false, 50ms);
  EXPECT_EQ(failed.outcome, WriteOutcome::kFailed);
  EXPECT_EQ(failed.errnoValue, EBADF);
}

// A terminal whose far side reads nothing must not hold the end of the program: the drain
// gives up at its bound. The child's alarm turns a hang into a failure.
TEST(DrainOutputDeathTest, AStuckTerminalIsLeftAtTheBound) {
  EXPECT_EXIT(
      {
        alarm(20);
        TestPty pty;
        if (!pty.Ok()) std::exit(2);
        termios raw{};
        tcgetattr(pty.Slave(), &raw);
        cfmakeraw(&raw);
        tcsetattr(pty.Slave(), TCSANOW, &raw);
        fcntl(pty.Slave(), F_SETFL, O_NONBLOCK);
        WriteFully(pty.Slave(), std::string(1 << 20, 'q'), false, 50ms);
        DrainOutput(pty.Slave(), 200ms, 200ms);
        DrainOutput(STDERR_FILENO, 200ms);  // not a terminal under ctest: nothing to do
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

void MakeRaw(int fd) {
  termios raw{};
  tcgetattr(fd, &raw);
  cfmakeraw(&raw);
  tcsetattr(fd, TCSANOW, &raw);
}

// A board that reads its pty late, and stops reading once the door has ended: the last words
// are read before the drain lets the door end.
TEST(DrainOutput, APseudoTerminalsLateReaderGetsTheLastWordsBeforeTheEnd) {
  TestPty pty;
  ASSERT_TRUE(pty.Ok());
  MakeRaw(pty.Slave());
  const std::string goodbye = "Please Wait...\r\n";
  ASSERT_EQ(write(pty.Slave(), goodbye.data(), goodbye.size()),
            static_cast<ssize_t>(goodbye.size()));
  std::atomic<bool> reading{false};
  std::string received;
  std::thread board([&] {
    std::this_thread::sleep_for(200ms);
    reading = true;
    received = pty.Shown();
  });
  DrainOutput(pty.Slave(), 5s, 5s);
  const bool readBeforeTheEnd = reading;
  board.join();
  EXPECT_TRUE(readBeforeTheEnd);
  EXPECT_EQ(received, goodbye);
}

// A line that is gone holds nothing up: neither a pty whose board has closed it, nor a line
// whose board has asked for the end. The bounds are far past the child's alarm.
TEST(DrainOutputDeathTest, APseudoTerminalHungUpOrAnEndAskedForIsNotWaitedOn) {
  EXPECT_EXIT(
      {
        alarm(10);
        auto pty = std::make_unique<TestPty>();
        if (!pty->Ok()) std::exit(2);
        const int slave = dup(pty->Slave());
        MakeRaw(slave);
        [[maybe_unused]] ssize_t written = write(slave, "bye", 3);
        pty.reset();  // the board closes its side
        DrainOutput(slave, 60s, 60s);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        alarm(10);
        TestPty pty;
        if (!pty.Ok()) std::exit(2);
        MakeRaw(pty.Slave());
        [[maybe_unused]] ssize_t written = write(pty.Slave(), "bye", 3);
        InstallHangupSignals();
        raise(SIGHUP);
        DrainOutput(pty.Slave(), 60s, 60s);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quarrigan
