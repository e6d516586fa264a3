// termios made from device texts, starting from a port that another program left behind.
#include "runtime/posix/line_settings.h"

#include <gtest/gtest.h>

#include "runtime/endings.h"
#include "runtime/error_numbers.h"

namespace quarrigan {
namespace {

// 1200 baud, 7 bits, even parity, 2 stop bits, flow control, cooked, hanging up on close.
termios LeftBehind() {
  termios settings{};
  // These flags start set because the test expects them cleared: a zeroed termios would pass those
  // checks whatever ApplyDeviceText did.
  settings.c_iflag = ICRNL | IXON | ISTRIP;
  settings.c_oflag = OPOST | ONLCR;
  settings.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
  settings.c_cflag = CS7 | PARENB | CSTOPB | HUPCL | CRTSCTS;
  // Starts at 1, a read that waits for a byte, so that the 0 expected later must have been
  // written.
  settings.c_cc[VMIN] = 1;
  cfsetispeed(&settings, B1200);
  cfsetospeed(&settings, B1200);
  return settings;
}

struct SettingsCase {
  const char* deviceText;
  speed_t speed;
  tcflag_t dataBits;
  tcflag_t parity;  // PARENB, PARODD and CMSPAR
  bool twoStopBits;
  bool flowControl;
};

// GoogleTest finds this through the argument's namespace, and names a failing case by its device
// text instead of dumping the struct's bytes.
void PrintTo(const SettingsCase& c, std::ostream* out) { *out << c.deviceText; }

class LineSettings : public testing::TestWithParam<SettingsCase> {};

// The text goes through the real ParseDeviceText, so a failure here may come from the parser as
// well as from ApplyDeviceText.
TEST_P(LineSettings, RawLocalLineWithTheTextsFraming) {
  const SettingsCase& c = GetParam();
  termios settings = LeftBehind();
  ApplyDeviceText(ParseDeviceText(c.deviceText), settings);

  EXPECT_EQ(cfgetospeed(&settings), c.speed);
  EXPECT_EQ(cfgetispeed(&settings), c.speed);
  EXPECT_EQ(settings.c_cflag & CSIZE, c.dataBits);
  EXPECT_EQ(settings.c_cflag & (PARENB | PARODD | CMSPAR), c.parity);
  EXPECT_EQ((settings.c_cflag & CSTOPB) != 0, c.twoStopBits);
  EXPECT_EQ((settings.c_cflag & CRTSCTS) != 0, c.flowControl);
  // HUPCL is in the mask but not in the expected value, so one comparison proves two bits set and
  // the third cleared.
  EXPECT_EQ(settings.c_cflag & (CLOCAL | CREAD | HUPCL), CLOCAL | CREAD);
  EXPECT_EQ(settings.c_iflag & (ICRNL | IXON | ISTRIP), 0u);
  EXPECT_EQ(settings.c_oflag & OPOST, 0u);
  EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(settings.c_cc[VMIN], 0);
  EXPECT_EQ(settings.c_cc[VTIME], 0);
}

// "COM2:115200" gives only a speed, so CS7, PARENB and the two stop bits of LeftBehind survive,
// while its CRTSCTS goes because the text has no CS. In "COM1:4800,,8" the empty parity field
// keeps PARENB although the data bits change to CS8.
INSTANTIATE_TEST_SUITE_P(
    DeviceTexts, LineSettings,
    testing::Values(SettingsCase{"COM1:2400,N,8,1,CS,DS,CD", B2400, CS8, 0, false, true},
                    SettingsCase{"COM1:9600,E,7,1,CS,DS,CD", B9600, CS7, PARENB, false, true},
                    SettingsCase{"COM1:9600,N,8,1", B9600, CS8, 0, false, false},
                    SettingsCase{"COM2:300,O,5,2", B300, CS5, PARENB | PARODD, true, false},
                    SettingsCase{"COM1:57600,M,6,1", B57600, CS6, PARENB | PARODD | CMSPAR, false,
                                 false},
                    SettingsCase{"COM1:38400,S,8,1", B38400, CS8, PARENB | CMSPAR, false, false},
                    // What the text leaves out stays as the port had it.
                    SettingsCase{"COM1:,N,8,1,CS,DS,CD", B1200, CS8, 0, false, true},
                    SettingsCase{"COM2:115200", B115200, CS7, PARENB, true, false},
                    SettingsCase{"COM1:4800,,8", B4800, CS8, PARENB, true, false},
                    SettingsCase{"COM1:No,N,8,1,CS,DS,CD", B1200, CS8, 0, false, true}));

TEST(LineSpeed, TakesOnlyTheClassicSpeeds) {
  EXPECT_EQ(LineSpeed(19200), B19200);
  // Some of these, such as 110 and 230400, have termios constants on Linux and are refused all the
  // same.
  for (int speed : {0, 110, 14400, 28800, 230400}) {
    try {
      LineSpeed(speed);
      // Reached only when nothing was thrown; it records the failure and lets the loop try the
      // remaining speeds.
      ADD_FAILURE() << "accepted " << speed;
    } catch (const RuntimeFailure& failure) {
      EXPECT_EQ(failure.number, kErrorBadFileName) << speed;
    }
  }
}

}  // namespace
}  // namespace quarrigan
