// Device texts as the door builds them, and the ones no port can take.
#include "runtime/posix/device_text.h"

#include <gtest/gtest.h>

#include "runtime/endings.h"
#include "runtime/error_numbers.h"

namespace quarrigan {
namespace {

// Runs ParseDeviceText over two tables. In the first, each row pairs a text with the settings
// expected from it, and absent settings are expected as absent, not as zero. The second holds
// texts that must end in a RuntimeFailure carrying the bad file name number. A new form of device
// text is covered by adding a row to one of them.
struct ParseCase {
  const char* text;
  const char* portName;
  std::optional<int> speed;
  std::optional<char> parity;
  std::optional<int> dataBits;
  std::optional<int> stopBits;
  bool hardwareFlowControl;
};

// GoogleTest finds this by argument lookup, so a failing row is named by its text and not by a
// dump of its bytes.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.text; }

class DeviceTextParse : public testing::TestWithParam<ParseCase> {};

TEST_P(DeviceTextParse, GivesEverySetting) {
  const ParseCase& c = GetParam();
  const DeviceText parsed = ParseDeviceText(c.text);
  EXPECT_EQ(parsed.portName, c.portName);
  EXPECT_EQ(parsed.speed, c.speed);
  EXPECT_EQ(parsed.parity, c.parity);
  EXPECT_EQ(parsed.dataBits, c.dataBits);
  EXPECT_EQ(parsed.stopBits, c.stopBits);
  EXPECT_EQ(parsed.hardwareFlowControl, c.hardwareFlowControl);
}

// Converts to an absent value of either optional type, so one name serves the number columns and
// the parity column.
constexpr auto kNone = std::nullopt;

// The rows also cover letter case, blanks and options. In "COM1:1200,,,,cs1000" the empty fields
// keep the option in fifth place, where options begin; "CSX" must not switch flow control on.
INSTANTIATE_TEST_SUITE_P(
    Texts, DeviceTextParse,
    testing::Values(ParseCase{"COM1:2400,N,8,1,CS,DS,CD", "COM1", 2400, 'N', 8, 1, true},
                    ParseCase{"COM1:9600,E,7,1,CS,DS,CD", "COM1", 9600, 'E', 7, 1, true},
                    ParseCase{"COM1:,N,8,1,CS,DS,CD", "COM1", kNone, 'N', 8, 1, true},
                    ParseCase{"COM2:2400", "COM2", 2400, kNone, kNone, kNone, false},
                    ParseCase{"COM2:", "COM2", kNone, kNone, kNone, kNone, false},
                    ParseCase{"COM1", "COM1", kNone, kNone, kNone, kNone, false},
                    // A locked speed of "No" reaches the line as the speed itself.
                    ParseCase{"COM1:No,N,8,1,CS,DS,CD", "COM1", kNone, 'N', 8, 1, true},
                    ParseCase{"COM1:115200,o,7,2", "COM1", 115200, 'O', 7, 2, false},
                    ParseCase{"COM1:1200,,,,cs1000", "COM1", 1200, kNone, kNone, kNone, true},
                    ParseCase{"COM1:2400,N,8,1,DS,CD", "COM1", 2400, 'N', 8, 1, false},
                    ParseCase{"COM1:2400,N,8,1,CSX,RS", "COM1", 2400, 'N', 8, 1, false},
                    ParseCase{" COM2 : 300 , S , 5 , 1 ", "COM2", 300, 'S', 5, 1, false}));

class DeviceTextRefused : public testing::TestWithParam<const char*> {};

TEST_P(DeviceTextRefused, IsABadFileName) {
  try {
    ParseDeviceText(GetParam());
    // Reached only when nothing was thrown. FAIL() records the failure and returns from the test,
    // so an accepted text cannot pass silently.
    FAIL() << "accepted " << GetParam();
  } catch (const RuntimeFailure& failure) {
    EXPECT_EQ(failure.number, kErrorBadFileName);
  }
}

// Each text has one bad field: an unknown or two-letter parity, data bits just outside 5 to 8 or
// spelled out, stop bits of 3 or 0, and a speed too large for an int.
INSTANTIATE_TEST_SUITE_P(Texts, DeviceTextRefused,
                         testing::Values("COM1:2400,X,8,1", "COM1:2400,NE,8,1", "COM1:2400,N,9,1",
                                         "COM1:2400,N,4,1", "COM1:2400,N,eight,1",
                                         "COM1:2400,N,8,3", "COM1:2400,N,8,0",
                                         "COM1:99999999999,N,8,1"));

}  // namespace
}  // namespace quarrigan
