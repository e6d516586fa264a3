// StreamLine over a socket pair and over pipes; the test holds the caller's end.
#include "runtime/posix/stream_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "runtime/endings.h"
#include "runtime/error_numbers.h"
#include "runtime/posix/descriptor_read.h"
#include "testing/descriptors.h"
#include "testing/failures.h"
#include "testing/test_pty.h"

namespace quarrigan {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// What a read takes in now, with no wait before it.
std::string ReadNow(LineTransport& line) {
  std::string read;
  line.Read(read, kInputLookLimit);
  return read;
}

// A look, as the wait makes when the descriptor reports something.
std::string Look(LineTransport& line) {
  std::string read;
  line.LookAtCarrier(read, kInputLookLimit);
  return read;
}

class StreamLineSocket : public testing::Test {
 protected:
  void SetUp() override {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    door_ = std::make_unique<Descriptor>(ends[0]);
    caller_ = std::make_unique<Descriptor>(ends[1]);
  }

  std::unique_ptr<Descriptor> door_;
  std::unique_ptr<Descriptor> caller_;
};

TEST_F(StreamLineSocket, CarriesBytesBothWaysUnchanged) {
  StreamLine line(door_->get(), door_->get());
  line.Open("COM1:2400,N,8,1,CS,DS,CD");
  EXPECT_TRUE(line.IsOpen());
  EXPECT_EQ(line.PollDescriptor(), door_->get());
  EXPECT_EQ(ReadNow(line), "");

  const std::string toCaller = "Hi\r\n\xff\xdb\x00!"s;
  line.Write(toCaller);
  EXPECT_EQ(Drain(caller_->get()), toCaller);

  Send(caller_->get(), "1\r\0\xff\n"s);
  // Read only once a wait has said there is something.
  EXPECT_EQ(ReadNow(line), "");
  EXPECT_EQ(Look(line), "1\r\0\xff\n"s);
  EXPECT_FALSE(line.Closed());
  EXPECT_EQ(line.ModemLines(), nullptr);
}

TEST_F(StreamLineSocket, PeerClosingDropsTheCarrierButKeepsWhatItSent) {
  StreamLine line(door_->get(), door_->get());
  line.Open("COM1:");
  Send(caller_->get(), "bye");
  caller_->Reset();

  EXPECT_FALSE(line.Closed());  // not yet seen
  // The first wake-up brings the last bytes, the next (at once: the end is readable) the end.
  EXPECT_EQ(ReadAll(line), "bye");
  EXPECT_EQ(Look(line), "");
  EXPECT_TRUE(line.Closed());
  line.Write("still here?");
  EXPECT_TRUE(line.Closed());
}

TEST_F(StreamLineSocket, PeerEndingItsSideIsALostCarrier) {
  StreamLine line(door_->get(), door_->get());
  line.Open("COM1:");
  ASSERT_EQ(shutdown(caller_->get(), SHUT_WR), 0);
  EXPECT_EQ(Look(line), "");  // the wait wakes for the end
  EXPECT_TRUE(line.Closed());
}

// SIGPIPE is not ignored in this test program: a plain write() would end it.
TEST_F(StreamLineSocket, WritingToAClosedPeerIsALostCarrierNotACrash) {
  StreamLine line(door_->get(), door_->get());
  line.Open("COM1:");
  caller_->Reset();
  line.Write("first");
  line.Write("second");
  EXPECT_TRUE(line.Closed());
}

TEST_F(StreamLineSocket, PeerThatReadsNothingIsALostCarrierAfterTheStallLimit) {
  StreamLine line(door_->get(), door_->get(), 100ms);
  line.Open("COM1:");
  const auto start = std::chrono::steady_clock::now();
  line.Write(std::string(8 << 20, 'x'));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_TRUE(line.Closed());
}

TEST_F(StreamLineSocket, CloseLeavesTheDescriptorOpenAndBlockingAsFound) {
  const int fd = door_->get();
  const int before = fcntl(fd, F_GETFL);
  ASSERT_EQ(before & O_NONBLOCK, 0);
  StreamLine line(fd, fd);
  line.Open("COM1:");
  EXPECT_NE(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  line.Close();
  EXPECT_FALSE(line.IsOpen());
  EXPECT_EQ(fcntl(fd, F_GETFL), before);
}

TEST(StreamLinePipes, StandardInputAndOutputCarryBytesAndHangUp) {
  int input[2];
  int output[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  Descriptor doorReads(input[0]);
  Descriptor callerWrites(input[1]);
  Descriptor doorWrites(output[1]);
  Descriptor callerReads(output[0]);

  StreamLine line(doorReads.get(), doorWrites.get());
  line.Open("COM2:9600,E,7,1");
  line.Write("Welcome\r\n");
  EXPECT_EQ(Drain(callerReads.get()), "Welcome\r\n");
  Send(callerWrites.get(), "Y\r");
  EXPECT_EQ(ReadAll(line), "Y\r");
  EXPECT_FALSE(line.Closed());

  callerWrites.Reset();
  EXPECT_EQ(Look(line), "");
  EXPECT_TRUE(line.Closed());
}

TEST(StreamLineOpen, DescriptorThatIsNotThereIsAComPortError) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  close(ends[1]);
  StreamLine line(ends[0], ends[1]);
  const auto failure = FailureOf([&] { line.Open("COM1:"); });
  ASSERT_TRUE(failure) << "opened closed descriptors";
  EXPECT_EQ(failure->number, kErrorDeviceIo);
  EXPECT_EQ(failure->detail, "caller line: open: Bad file descriptor");
  EXPECT_FALSE(line.IsOpen());
}

}  // namespace
}  // namespace quarrigan

namespace quarrigan {
namespace {

TEST(StreamLineTerminal, CookedTerminalIsRawWhileOpenAndCookedAgainAfter) {
  TestPty pty;
  ASSERT_TRUE(pty.Ok());
  termios before{};
  ASSERT_EQ(tcgetattr(pty.Slave(), &before), 0);
  ASSERT_TRUE(before.c_lflag & ICANON);

  StreamLine line(pty.Slave(), pty.Slave());
  line.Open("COM1:");
  termios during{};
  tcgetattr(pty.Slave(), &during);
  EXPECT_FALSE(during.c_lflag & (ICANON | ECHO));
  pty.Type("x");  // no line end: a raw terminal passes it at once
  std::string typed;
  for (int i = 0; i < 100 && typed.empty(); ++i) {
    usleep(1000);
    typed = Look(line);
  }
  EXPECT_EQ(typed, "x");
  EXPECT_EQ(pty.Shown(), "");  // and does not echo it

  line.Close();
  termios after{};
  tcgetattr(pty.Slave(), &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
}

// A board's pty with nothing typed is a caller who is thinking; the master closing is the
// hang-up, seen by the look the wait makes when the descriptor reports it.
TEST(StreamLineTerminal, NothingWaitingIsNoHangUpButTheMasterClosingIs) {
  auto pty = std::make_unique<TestPty>();
  ASSERT_TRUE(pty->Ok());
  const int slave = dup(pty->Slave());
  Descriptor slaveEnd(slave);
  StreamLine line(slave, slave);
  line.Open("COM1:");
  EXPECT_EQ(ReadNow(line), "");
  EXPECT_EQ(Look(line), "");
  EXPECT_FALSE(line.Closed());

  pty.reset();  // the master goes with it
  Look(line);
  EXPECT_TRUE(line.Closed());
}

TEST(StreamLineWrite, FailureOtherThanAHangUpIsAComPortErrorThatSaysWhat) {
  Pipe pipe;
  StreamLine line(pipe.readEnd->get(), pipe.writeEnd->get());
  line.Open("COM1:");
  // The descriptor is taken away under the line: EBADF, not a caller who left.
  pipe.writeEnd->Reset();
  const auto failure = FailureOf([&] { line.Write("x"); });
  ASSERT_TRUE(failure) << "wrote to a closed descriptor";
  EXPECT_EQ(failure->number, kErrorDeviceIo);
  EXPECT_EQ(failure->detail, "caller line: write: Bad file descriptor");
}

}  // namespace
}  // namespace quarrigan
