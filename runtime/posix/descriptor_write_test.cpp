// The write-everything loop and the bounded drain at the end, on descriptors that stop taking
// bytes.
#include "runtime/posix/descriptor_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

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
        DrainOutput(pty.Slave(), 200ms);
        DrainOutput(STDERR_FILENO, 200ms);  // not a terminal under ctest: nothing to do
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quarrigan
