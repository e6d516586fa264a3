// The device text with which the caller's serial line is opened: "COM1:2400,N,8,1,CS,DS,CD".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarrigan {

// Every setting the text leaves out (no speed, no framing, an empty field) is absent here, and
// the serial layer then keeps the port's current setting for it.
struct DeviceText {
  std::string portName;
  // Empty or not a number: absent.
  std::optional<int> speed;
  // 'N' none, 'E' even, 'O' odd, 'M' mark, 'S' space.
  std::optional<char> parity;
  std::optional<int> dataBits;  // 5 to 8
  std::optional<int> stopBits;  // 1 or 2
  // CS: RTS/CTS hardware flow control. DS and CD are accepted and ask for nothing, since the
  // door watches the carrier itself; other options are ignored too.
  bool hardwareFlowControl = false;
};

// "PORT:SPEED,PARITY,DATA,STOP,OPTIONS...". Throws RuntimeFailure(kErrorBadFileName) for a
// parity, data bits or stop bits value that no port can have, and for a speed whose digits do
// not fit a number.
DeviceText ParseDeviceText(std::string_view text);

}  // namespace quarrigan
