// The one bundle of platform services that the door calls.
#pragma once

#include "runtime/clock.h"
#include "runtime/connection.h"
#include "runtime/file_system.h"
#include "runtime/input_wait.h"
#include "runtime/keyboard.h"
#include "runtime/screen.h"
#include "runtime/trace.h"

namespace quarrigan {

struct Platform {
  Screen& screen;
  Keyboard& keyboard;
  Connection& line;
  Clock& clock;
  FileSystem& files;
  InputWait& wait;
  Trace& trace = NoTrace();
};

}  // namespace quarrigan
