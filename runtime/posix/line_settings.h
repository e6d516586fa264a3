// termios settings for the caller's serial line, made from its device text.
#pragma once

#include <termios.h>

#include "runtime/posix/device_text.h"

namespace quarrigan {

// The termios constant for 300 to 115200 baud; any other speed is a bad file name (64).
speed_t LineSpeed(int speed);

// Raw 8-bit input and output, CLOCAL and CREAD set, HUPCL cleared, reads that never wait;
// speed, parity, data and stop bits from the text where it gives them, the current ones
// where it does not; CRTSCTS exactly when the text asks for CS.
void ApplyDeviceText(const DeviceText& text, termios& settings);

}  // namespace quarrigan
