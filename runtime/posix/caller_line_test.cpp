// The caller's line: filters on a transport, switching to a handed-over socket, and a
// connection the door makes to the board's listener.
#include "runtime/posix/caller_line.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "runtime/endings.h"
#include "runtime/error_numbers.h"
#include "runtime/posix/poll_wait.h"
#include "runtime/posix/stream_line.h"
#include "runtime/posix/system_clock.h"
#include "testing/descriptors.h"
#include "testing/failures.h"
#include "testing/test_pty.h"

namespace quarrigan {
namespace {

using namespace std::string_literals;

CallerLine LineOn(int fd, FilterChoice filters) {
  return CallerLine(std::make_unique<StreamLine>(fd, fd), filters);
}

TEST(CallerLineFilters, TelnetGreetsAnswersFiltersAndEscapes) {
  SocketPair ends;
  CallerLine line = LineOn(ends.door->get(), {.telnet = true});
  line.Open("COM1:2400,N,8,1");
  EXPECT_EQ(Drain(ends.caller->get()), "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03");

  // The client's DO NAWS is refused; its acknowledgements need no answer.
  Send(ends.caller->get(),
       "\xff\xfd\x1f"
       "a\xff\xff\r\0b\xff\xfd\x01\xff\xfb\x03"s);
  EXPECT_EQ(ReadAll(line), "a\xff\rb");
  EXPECT_EQ(Drain(ends.caller->get()), "\xff\xfc\x1f");

  line.Write("\xdb\xff\r\n");
  line.Flush();
  EXPECT_EQ(Drain(ends.caller->get()), "\xdb\xff\xff\r\n");

  // Commands alone are nothing to read.
  Send(ends.caller->get(), "\xff\xf1\xff\xfa\x18\x00xterm\xff\xf0"s);
  EXPECT_EQ(ReadAll(line), "");
  EXPECT_FALSE(line.Closed());
  EXPECT_EQ(line.ModemLines(), nullptr);
}

TEST(CallerLineFilters, Utf8TerminalBehindTelnet) {
  SocketPair ends;
  CallerLine line = LineOn(ends.door->get(), {.telnet = true, .utf8 = true});
  line.Open("COM1:");
  Drain(ends.caller->get());

  // Code 255 is a blank in CP437; as UTF-8 it is no longer the telnet IAC.
  line.Write("\x1b[0m\xdb\xff\r");
  line.Flush();
  EXPECT_EQ(Drain(ends.caller->get()), "\x1b[0m\xe2\x96\x88\xc2\xa0\r");

  // A telnet command in the middle of a character, and a character the code page lacks.
  Send(ends.caller->get(),
       "\xc3\xff\xf1\xa9\xe2\x82\xac"
       "n\r\0"s);
  EXPECT_EQ(ReadAll(line), "\x82n\r");
}

// Any filter on any transport: here UTF-8 alone, on a pipe pair as standard I/O would be.
TEST(CallerLineFilters, Utf8WithoutTelnetOnPipes) {
  Pipe in;
  Pipe out;
  CallerLine line(std::make_unique<StreamLine>(in.readEnd->get(), out.writeEnd->get()),
                  {.utf8 = true});
  line.Open("COM2:");
  line.Write("\xc9\xcd\xbb\xff");
  line.Flush();
  EXPECT_EQ(Drain(out.readEnd->get()), "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\xc2\xa0");
  Send(in.writeEnd->get(), "\xe2\x95\x94\xff!");
  EXPECT_EQ(ReadAll(line), "\xc9!");
}

// Nothing is readable at the far end now.
bool NothingArrives(int fd) {
  pollfd entry{fd, POLLIN, 0};
  return poll(&entry, 1, 0) == 0;
}

TEST(CallerLineOutput, GatheredUntilFlushedOrPastTheLimitAndSentAtClose) {
  SocketPair ends;
  CallerLine line = LineOn(ends.door->get(), {});
  line.Open("COM1:");
  line.Write("\x1b[1;33;40m");
  line.Write("Title");
  line.Write("\r\n");
  EXPECT_TRUE(NothingArrives(ends.caller->get()));
  line.Flush();
  EXPECT_EQ(Drain(ends.caller->get()), "\x1b[1;33;40mTitle\r\n");

  const std::string screen(CallerLine::kOutputLimit, 'x');
  line.Write(screen);
  EXPECT_EQ(Drain(ends.caller->get()), screen);

  line.Write("Goodbye");
  line.Close();
  EXPECT_EQ(Drain(ends.caller->get()), "Goodbye");
}

// Writes screens to a caller who reads nothing until the line holds them back; returns what
// was written. Past a megabyte something is wrong: the test stops there.
std::string WriteUntilBackedUp(CallerLine& line) {
  std::string written;
  const std::string screen(1000, 's');
  while (!line.OutputBackedUp() && written.size() < (1u << 20)) {
    line.Write(screen);
    written += screen;
  }
  return written;
}

// The two ends of a caller's connection: one socket, or a pipe each way as standard input and
// output may be, where the door waits on another descriptor for room than for input.
struct CallerConnection {
  explicit CallerConnection(bool pipes) {
    if (!pipes) {
      sockets = std::make_unique<SocketPair>();
      doorIn = doorOut = sockets->door->get();
      callerIn = callerOut = sockets->caller->get();
      return;
    }
    toDoor = std::make_unique<Pipe>();
    toCaller = std::make_unique<Pipe>();
    doorIn = toDoor->readEnd->get();
    doorOut = toCaller->writeEnd->get();
    callerIn = toCaller->readEnd->get();
    callerOut = toDoor->writeEnd->get();
  }
  std::unique_ptr<SocketPair> sockets;
  std::unique_ptr<Pipe> toDoor;
  std::unique_ptr<Pipe> toCaller;
  int doorIn = -1;
  int doorOut = -1;
  int callerIn = -1;   // what the caller is sent
  int callerOut = -1;  // what the caller types
};

class CallerLineBackPressure : public testing::TestWithParam<bool> {};

// A caller who types and does not read: once the output is backed up, his keys are left in the
// kernel, and the wait neither takes them nor wakes for them; once he reads, the output goes in
// order and his keys are taken again.
TEST_P(CallerLineBackPressure, InputWaitsWhileOutputIsBackedUpAndIsTakenOnceItHasGone) {
  CallerConnection ends(GetParam());
  CallerLine line(std::make_unique<StreamLine>(ends.doorIn, ends.doorOut), {});
  line.Open("COM1:");
  SystemClock clock;
  PollWait wait(clock, -1, line);
  const std::string written = WriteUntilBackedUp(line);
  ASSERT_TRUE(line.OutputBackedUp()) << written.size() << " bytes went out";
  EXPECT_LE(line.PendingOutput(), CallerLine::kHeldOutputLimit);

  Send(ends.callerOut, "1\r");
  const Millis deadline = clock.Now() + Millis{200};
  wait.WaitForInput(deadline, true);
  EXPECT_GE(clock.Now(), deadline) << "woken by input it must not take";
  std::string early;
  line.Read(early);
  EXPECT_EQ(early, "");
  EXPECT_FALSE(line.Closed());

  std::string received;
  std::thread caller([&] { received = Drain(ends.callerIn, 500); });
  const Millis giveUp = clock.Now() + Millis{10'000};
  std::string keys;
  for (line.Read(keys); keys.size() < 2 && clock.Now() < giveUp; line.Read(keys)) {
    wait.WaitForInput(giveUp, true);
  }
  EXPECT_EQ(keys, "1\r");
  EXPECT_FALSE(line.OutputBackedUp());
  line.Close();  // sends the rest
  caller.join();
  EXPECT_EQ(received, written);
}

INSTANTIATE_TEST_SUITE_P(Connections, CallerLineBackPressure, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& each) {
                           return each.param ? "Pipes" : "Socket";
                         });

// Output that the caller never takes ends the call after the stall limit, found while the
// door waits; nothing is written after that.
TEST(CallerLineOutputStall, OutputNeverTakenIsALostCarrierAfterTheStallLimit) {
  SocketPair ends;
  CallerLine line(std::make_unique<StreamLine>(ends.door->get(), ends.door->get()), {},
                  std::chrono::milliseconds{200});
  line.Open("COM1:");
  SystemClock clock;
  PollWait wait(clock, -1, line);
  WriteUntilBackedUp(line);
  ASSERT_TRUE(line.OutputBackedUp());
  wait.WaitForInput(clock.Now() + Millis{10'000}, true);
  EXPECT_TRUE(line.Closed());
  EXPECT_EQ(line.PendingOutput(), 0u);
  line.Write("more");  // the call is over: dropped
  EXPECT_EQ(line.PendingOutput(), 0u);
}

// A modem caller may want UTF-8 too: the filters sit on the serial device as on any transport.
TEST(CallerLineFilters, Utf8OnASerialDevice) {
  TestPty modem;
  ASSERT_TRUE(modem.Ok());
  LaunchOptions options;
  options.com1Device = ptsname(modem.Master());
  options.utf8 = true;
  CallerLine line(options);
  line.Open("COM1:2400,N,8,1,CS,DS,CD");
  line.Write("\xb0\xb1\xb2");
  line.Flush();
  EXPECT_EQ(modem.Shown(), "\xe2\x96\x91\xe2\x96\x92\xe2\x96\x93");
  modem.Type("\xe2\x96\x88");
  std::string read;
  for (int i = 0; i < 100 && read.empty(); ++i) {
    read = ReadAll(line);
    if (read.empty()) usleep(1000);
  }
  EXPECT_EQ(read, "\xdb");
}

// The terminal on the pty's master: waits for the cursor position request, then answers as a
// terminal that has moved `columns` columns for the probe's two bytes, with a key typed in
// front; 0 columns for a terminal that never answers.
std::string PlayTerminal(const TestPty& pty, int columns) {
  std::string shown;
  for (int i = 0; i < 100 && shown.find("\x1b[6n") == std::string::npos; ++i) {
    shown += pty.Shown(10);
  }
  if (columns > 0) pty.Type("x\x1b[12;" + std::to_string(1 + columns) + "R");
  return shown;
}

TEST(CallerLineCharset, TheTerminalIsAskedOnceAndItsAnswerChoosesTheCharacterSet) {
  const struct {
    const char* label;
    int columns;
    std::string shownForBlock;  // what the caller's terminal is sent for code 219
  } cases[] = {
      {"a UTF-8 terminal", 1, "\xe2\x96\x88"},
      {"code page 437", 2, "\xdb"},
      {"no answer", 0, "\xdb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TestPty pty;
    ASSERT_TRUE(pty.Ok());
    CallerLine line = LineOn(pty.Slave(), {.probeCharset = true});
    std::string shown;
    std::thread terminal([&] { shown = PlayTerminal(pty, c.columns); });
    const auto start = std::chrono::steady_clock::now();
    line.Open("");
    const auto took = std::chrono::steady_clock::now() - start;
    terminal.join();
    shown += pty.Shown();
    // The probe, then the line blanked and the cursor back at its start.
    EXPECT_EQ(shown, "\r\xc3\xa9\x1b[6n\r  \r");
    // Without an answer the door gives the terminal its whole second.
    if (c.columns == 0) {
      EXPECT_GE(took, std::chrono::milliseconds(1000));
    }
    line.Write("\xdb");
    line.Flush();
    EXPECT_EQ(pty.Shown(), c.shownForBlock);
    // The key typed with the answer is the caller's; the answer itself is no key.
    std::string read;
    for (int i = 0; i < 50 && read.empty() && c.columns > 0; ++i) {
      read = ReadAll(line);
      if (read.empty()) usleep(1000);
    }
    EXPECT_EQ(read, c.columns > 0 ? "x" : "");
  }
}

// A terminal that answers after the wait: its answer is still no key.
TEST(CallerLineCharset, ALateAnswerNeverReachesTheDoorAsKeys) {
  TestPty pty;
  ASSERT_TRUE(pty.Ok());
  CallerLine line = LineOn(pty.Slave(), {.probeCharset = true});
  line.Open("");
  EXPECT_EQ(pty.Shown(), "\r\xc3\xa9\x1b[6n\r  \r");
  pty.Type("\x1b[3;2R");
  usleep(20'000);
  EXPECT_EQ(ReadAll(line), "");
  pty.Type("ab");
  std::string read;
  for (int i = 0; i < 100 && read.size() < 2; ++i) {
    read += ReadAll(line);
    if (read.size() < 2) usleep(1000);
  }
  EXPECT_EQ(read, "ab");
  // Past the first, a report is the caller's (the door's key decoder judges it).
  pty.Type("\x1b[3;2R");
  read.clear();
  for (int i = 0; i < 100 && read.empty(); ++i) {
    read += ReadAll(line);
    if (read.empty()) usleep(1000);
  }
  EXPECT_EQ(read.substr(0, 1), "\x1b");
}

TEST(CallerLineSocket, HandedOverSocketReplacesTheTransportWithItsFilters) {
  SocketPair board;
  // No transport of its own, as when the drop file is the first to name the connection.
  CallerLine line(nullptr, {.telnet = true});
  EXPECT_FALSE(line.IsOpen());
  line.OpenSocket(board.door->get());
  EXPECT_TRUE(line.IsOpen());
  EXPECT_EQ(line.PollDescriptor(), board.door->get());
  EXPECT_EQ(Drain(board.caller->get()), "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03");
  line.Write("Hello\r\n");
  line.Flush();
  EXPECT_EQ(Drain(board.caller->get()), "Hello\r\n");
  board.caller->Reset();
  line.LookAtCarrier();
  EXPECT_TRUE(line.Closed());
}

TEST(CallerLineSocket, HandleThatIsNoDescriptorIsAComPortErrorNamingIt) {
  Pipe pipe;
  const int gone = pipe.writeEnd->get();
  pipe.writeEnd->Reset();
  CallerLine line(nullptr, {});
  const auto failure = FailureOf([&] { line.OpenSocket(gone); });
  ASSERT_TRUE(failure) << "opened a closed handle";
  EXPECT_EQ(failure->number, kErrorDeviceIo);
  EXPECT_EQ(failure->detail, "socket " + std::to_string(gone) + ": open: Bad file descriptor");
}

// A listener on a free loopback port; port() is 0 when none could be had.
class LoopbackListener {
 public:
  LoopbackListener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(fd_, 1) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~LoopbackListener() {
    if (fd_ >= 0) close(fd_);
  }
  int port() const { return port_; }
  int Accept() const { return accept(fd_, nullptr, nullptr); }
  void Stop() {
    close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

LaunchOptions ConnectOptions(const std::string& address) {
  LaunchOptions options;
  options.connectAddress = address;
  options.telnet = true;
  return options;
}

TEST(CallerLineConnect, ConnectsWhenOpenedAndCarriesTheCall) {
  LoopbackListener board;
  ASSERT_NE(board.port(), 0);
  CallerLine line(ConnectOptions("127.0.0.1:" + std::to_string(board.port())));
  EXPECT_FALSE(line.IsOpen());
  line.Open("COM1:38400,N,8,1");
  Descriptor caller(board.Accept());
  ASSERT_GE(caller.get(), 0);
  // Telnet from the command line applies to this transport as to any.
  EXPECT_EQ(Drain(caller.get()), "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03");
  Send(caller.get(), "1\r");
  EXPECT_EQ(ReadAll(line), "1\r");
  line.Write("Goodbye\r\n");
  line.Flush();
  line.Close();
  EXPECT_EQ(Drain(caller.get()), "Goodbye\r\n");
}

TEST(CallerLineConnect, RefusedConnectionNamesTheAddressAndTheReason) {
  LoopbackListener board;
  ASSERT_NE(board.port(), 0);
  const std::string address = "127.0.0.1:" + std::to_string(board.port());
  board.Stop();  // nobody listens there now
  CallerLine line(ConnectOptions(address));
  const auto failure = FailureOf([&] { line.Open("COM1:"); });
  ASSERT_TRUE(failure) << "connected to nobody";
  EXPECT_EQ(failure->number, kErrorDeviceIo);
  EXPECT_EQ(failure->detail, address + ": connect: Connection refused");
  EXPECT_FALSE(line.IsOpen());
}

TEST(CallerLineConnect, AddressWithoutAPortIsRefusedByName) {
  CallerLine line(ConnectOptions("127.0.0.1"));
  const auto failure = FailureOf([&] { line.Open("COM1:"); });
  ASSERT_TRUE(failure) << "connected without a port";
  EXPECT_EQ(failure->detail, "127.0.0.1: connect: not HOST:PORT");
}

}  // namespace
}  // namespace quarrigan
