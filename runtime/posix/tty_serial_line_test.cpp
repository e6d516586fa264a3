// TtySerialLine on a pty: the slave stands for the serial device, the master for the modem.
#include "runtime/posix/tty_serial_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "runtime/endings.h"
#include "runtime/error_numbers.h"
#include "runtime/posix/descriptor_read.h"
#include "testing/failures.h"

namespace quarrigan {
namespace {

using namespace std::chrono_literals;

class TtySerialLineTest : public testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slavePath_ = ptsname(master_);
    // Held open so that the slave keeps its settings between opens, and to read them back.
    probe_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(probe_, 0);
    // A port left behind by some other program: 1200 baud, 7E2, cooked, hanging up on close.
    termios settings{};
    ASSERT_EQ(tcgetattr(probe_, &settings), 0);
    cfsetispeed(&settings, B1200);
    cfsetospeed(&settings, B1200);
    settings.c_cflag &= ~(CSIZE | PARODD | CLOCAL | CRTSCTS);
    settings.c_cflag |= CS7 | PARENB | CSTOPB | HUPCL;
    settings.c_lflag |= ICANON | ECHO;
    ASSERT_EQ(tcsetattr(probe_, TCSANOW, &settings), 0);
  }

  void TearDown() override {
    if (probe_ >= 0) close(probe_);
    if (master_ >= 0) close(master_);
  }

  TtySerialLine::PortMap Ports() const { return {{"COM1", slavePath_}, {"COM2", slavePath_}}; }

  termios SlaveSettings() const {
    termios settings{};
    EXPECT_EQ(tcgetattr(probe_, &settings), 0);
    return settings;
  }

  // Everything the modem side has received within a short while.
  std::string DrainMaster() {
    std::string received;
    char buffer[4096];
    pollfd entry{master_, POLLIN, 0};
    while (poll(&entry, 1, 200) > 0) {
      const ssize_t count = read(master_, buffer, sizeof buffer);
      if (count <= 0) break;
      received.append(buffer, static_cast<std::size_t>(count));
    }
    return received;
  }

  static std::string ReadAtLeast(TtySerialLine& line, std::size_t count) {
    pollfd entry{line.PollDescriptor(), POLLIN, 0};
    std::string read;
    // As the door's wait does: the line reads once it has been told that input came.
    for (int tries = 0; tries < 50 && read.size() < count; ++tries) {
      if (poll(&entry, 1, 20) > 0) line.LookAtCarrier(read, kInputLookLimit);
    }
    return read;
  }

  int master_ = -1;
  int probe_ = -1;
  std::string slavePath_;
};

// A pty always stays at 8 bits without parity, so those are checked on termios alone (see
// line_settings_test.cpp); speed, stop bits and the rest reach the device.
struct FramingCase {
  const char* deviceText;
  speed_t speed;
  bool twoStopBits;
  bool flowControl;
};

void PrintTo(const FramingCase& c, std::ostream* out) { *out << c.deviceText; }

class TtySerialLineFraming : public TtySerialLineTest,
                             public testing::WithParamInterface<FramingCase> {};

TEST_P(TtySerialLineFraming, SetsARawLocalLineThatKeepsDtrOnClose) {
  const FramingCase& c = GetParam();
  TtySerialLine line(Ports());
  line.Open(c.deviceText);
  ASSERT_TRUE(line.IsOpen());

  const termios settings = SlaveSettings();
  EXPECT_EQ(cfgetospeed(&settings), c.speed);
  EXPECT_EQ(cfgetispeed(&settings), c.speed);
  EXPECT_EQ((settings.c_cflag & CSTOPB) != 0, c.twoStopBits);
  EXPECT_EQ((settings.c_cflag & CRTSCTS) != 0, c.flowControl);
  EXPECT_NE(settings.c_cflag & CLOCAL, 0u);
  EXPECT_NE(settings.c_cflag & CREAD, 0u);
  EXPECT_EQ(settings.c_cflag & HUPCL, 0u);
  EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(settings.c_oflag & OPOST, 0u);
}

// The port was left at 1200 baud with 2 stop bits.
INSTANTIATE_TEST_SUITE_P(DeviceTexts, TtySerialLineFraming,
                         testing::Values(FramingCase{"COM1:9600,N,8,1", B9600, false, false},
                                         FramingCase{"COM1:2400,N,8,1,CS,DS,CD", B2400, false,
                                                     true},
                                         FramingCase{"COM1:300,O,8,2", B300, true, false},
                                         FramingCase{"COM1:,N,8,1,CS,DS,CD", B1200, false, true},
                                         FramingCase{"COM2:115200", B115200, true, false}));

TEST_F(TtySerialLineTest, CarriesBytesBothWaysUnchanged) {
  TtySerialLine line(Ports());
  line.Open("COM1:9600,N,8,1,CS,DS,CD");

  const std::string toCaller("Hi\r\n\x1b[2J\xff\xdb\x00!", 11);
  line.Write(toCaller);
  EXPECT_EQ(DrainMaster(), toCaller);

  const std::string fromCaller("y\r\n\xff\x03", 5);
  ASSERT_EQ(write(master_, fromCaller.data(), fromCaller.size()), 5);
  EXPECT_EQ(ReadAtLeast(line, 5), fromCaller);
}

TEST_F(TtySerialLineTest, DeviceWithoutModemLinesIsOpenWithNoModemPart) {
  TtySerialLine line(Ports());
  line.Open("COM1:2400,N,8,1");
  EXPECT_FALSE(line.Closed());
  EXPECT_EQ(line.ModemLines(), nullptr);
  // Nothing to raise, and no failure for trying.
  line.RaiseDtr();
  line.Close();
  line.RaiseDtr();
  EXPECT_FALSE(line.IsOpen());
  EXPECT_EQ(line.PollDescriptor(), -1);
  EXPECT_FALSE(line.CarrierDetect());
}

TEST_F(TtySerialLineTest, LineThatTakesNothingReadsAsLostCarrier) {
  TtySerialLine line(Ports(), 500ms);
  line.Open("COM1:9600,N,8,1");
  const auto start = std::chrono::steady_clock::now();
  // Nobody reads the master, so the pty's buffers fill up and stay full.
  line.Write(std::string(1 << 20, 'x'));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_TRUE(line.Closed());

  const auto again = std::chrono::steady_clock::now();
  line.Write("more");
  // Well under the stall limit: a stalled line is not waited for a second time.
  EXPECT_LT(std::chrono::steady_clock::now() - again, 400ms);
}

// A pty stands in for a modem here, as virtual-modem bridges do: it has no modem lines, so the
// far end closing is the caller hanging up, whichever call finds it (a write, the wait's look
// when woken, by its read or, with no room to read, by asking the device): a lost carrier that
// the visit saves on, not a port failure.
TEST_F(TtySerialLineTest, FarEndOfALineWithoutModemLinesClosingIsAHangUp) {
  struct Case {
    const char* operation;
    void (*use)(TtySerialLine&);
  };
  const Case cases[] = {
      {"write", [](TtySerialLine& line) { line.Write("hello"); }},
      {"look when woken, reading",
       [](TtySerialLine& line) {
         std::string read;
         line.LookAtCarrier(read, kInputLookLimit);
         EXPECT_EQ(read, "");
       }},
      {"look when woken, with no room to read",
       [](TtySerialLine& line) {
         std::string read;
         line.LookAtCarrier(read, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    if (master_ < 0) {  // a fresh pty for each call
      TearDown();
      SetUp();
    }
    TtySerialLine line(Ports());
    line.Open("COM1:9600,N,8,1");
    ASSERT_FALSE(line.Closed());
    close(master_);
    master_ = -1;
    EXPECT_FALSE(FailureOf([&] { c.use(line); })) << "a hang-up taken for a port failure";
    EXPECT_TRUE(line.Closed());
  }
}

struct OpenFailureCase {
  const char* deviceText;
  bool deviceExists;
  int number;
  const char* detail;
};

void PrintTo(const OpenFailureCase& c, std::ostream* out) { *out << c.deviceText; }

class TtySerialLineOpenFailure : public TtySerialLineTest,
                                 public testing::WithParamInterface<OpenFailureCase> {};

TEST_P(TtySerialLineOpenFailure, ThrowsTheErrorNumberAndStaysClosed) {
  const OpenFailureCase& c = GetParam();
  TtySerialLine line(c.deviceExists ? Ports()
                                    : TtySerialLine::PortMap{{"COM1", "/nonexistent/ttyS9"}});
  const auto failure = FailureOf([&] { line.Open(c.deviceText); });
  ASSERT_TRUE(failure) << "opened " << c.deviceText;
  EXPECT_EQ(failure->number, c.number);
  EXPECT_EQ(failure->detail, c.detail);
  EXPECT_FALSE(line.IsOpen());
  std::string read;
  line.Read(read, kInputLookLimit);
  EXPECT_EQ(read, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TtySerialLineOpenFailure,
    testing::Values(OpenFailureCase{"COM3:2400,N,8,1", true, kErrorBadFileName,
                                    "serial port \"COM3\": not COM1 or COM2"},
                    OpenFailureCase{"COM1:14400,N,8,1", true, kErrorBadFileName,
                                    "serial speed 14400: not one a port takes"},
                    OpenFailureCase{
                        "COM1:2400,Q,8,1", true, kErrorBadFileName,
                        "serial device text \"COM1:2400,Q,8,1\": parity not N, E, O, M or S"},
                    OpenFailureCase{"COM1:2400,N,8,1", false, kErrorFileNotFound,
                                    "/nonexistent/ttyS9: open: No such file or directory"}));

TEST(TtySerialLinePorts, DefaultMapNamesTheFirstTwoSerialPorts) {
  const TtySerialLine::PortMap ports = TtySerialLine::DefaultPorts();
  EXPECT_EQ(ports, (TtySerialLine::PortMap{{"COM1", "/dev/ttyS0"}, {"COM2", "/dev/ttyS1"}}));
}

}  // namespace
}  // namespace quarrigan
