// The one bundle of platform services that the door calls.
#pragma once

#include "runtime/clock.h"
#include "runtime/file_system.h"
#include "runtime/input_wait.h"
#include "runtime/keyboard.h"
#include "runtime/screen.h"
#include "runtime/serial_line.h"
#include "runtime/trace.h"

namespace quarrigan {

struct Platform {
  Screen& screen;
  Keyboard& keyboard;
  SerialLine& serial;
  Clock& clock;
  FileSystem& files;
  InputWait& wait;
  Trace& trace = NoTrace();
};

}  // namespace quarrigan
