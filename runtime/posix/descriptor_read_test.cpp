// Reading what a descriptor holds: how each way of stopping is told apart.
#include "runtime/posix/descriptor_read.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "testing/descriptors.h"

namespace quarrigan {
namespace {

constexpr std::size_t kUnbounded = 1 << 20;

TEST(ReadAvailable, TakesAllThereIsAndSaysHowItStopped) {
  Pipe pipe;
  ASSERT_EQ(fcntl(pipe.readEnd->get(), F_SETFL, O_NONBLOCK), 0);
  std::string taken = "kept";
  // More than one read's worth, then nothing more for now.
  const std::string sent(5000, 'x');
  Send(pipe.writeEnd->get(), sent);
  ReadResult result = ReadAvailable(pipe.readEnd->get(), taken, kUnbounded);
  EXPECT_EQ(result.end, ReadEnd::kEmptied);
  EXPECT_EQ(taken, "kept" + sent);
  result = ReadAvailable(pipe.readEnd->get(), taken, kUnbounded);
  EXPECT_EQ(result.end, ReadEnd::kEmptied);  // would block

  Send(pipe.writeEnd->get(), "end");
  pipe.writeEnd->Reset();
  taken.clear();
  EXPECT_EQ(ReadAvailable(pipe.readEnd->get(), taken, kUnbounded).end, ReadEnd::kEmptied);
  EXPECT_EQ(taken, "end");
  EXPECT_EQ(ReadAvailable(pipe.readEnd->get(), taken, kUnbounded).end, ReadEnd::kZeroRead);

  result = ReadAvailable(-1, taken, kUnbounded);
  EXPECT_EQ(result.end, ReadEnd::kFailed);
  EXPECT_EQ(result.errnoValue, EBADF);
}

// A sender faster than the reader cannot make one look take more than the bound: the rest
// waits in the kernel for the next look.
TEST(ReadAvailable, TakesNoMoreThanTheBoundAndLeavesTheRest) {
  Pipe pipe;
  ASSERT_EQ(fcntl(pipe.readEnd->get(), F_SETFL, O_NONBLOCK), 0);
  const std::string sent = std::string(3000, 'a') + std::string(1000, 'b');
  Send(pipe.writeEnd->get(), sent);
  std::string taken;
  EXPECT_EQ(ReadAvailable(pipe.readEnd->get(), taken, 2500).end, ReadEnd::kLimit);
  EXPECT_EQ(taken, sent.substr(0, 2500));
  EXPECT_EQ(ReadAvailable(pipe.readEnd->get(), taken, 2500).end, ReadEnd::kEmptied);
  EXPECT_EQ(taken, sent);
}

}  // namespace
}  // namespace quarrigan
