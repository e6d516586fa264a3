// The terminal side of a door on the fake platform, for tests of the output and input
// routines without a whole visit.
#pragma once

#include "runtime/posix/posix_file_system.h"
#include "runtime/screen.h"
#include "term/output.h"
#include "term/term_state.h"
#include "testing/fake_keyboard.h"
#include "testing/fake_line.h"
#include "testing/fake_wait.h"
#include "testing/manual_clock.h"

namespace quarrigan {

using namespace std::chrono_literals;

struct TerminalRig {
  // A remote caller on an open line, in colour unless told otherwise.
  explicit TerminalRig(bool colour = true) {
    caller.Open("COM1:2400,N,8,1,CS,DS,CD");
    t.serialOpen = true;
    t.minutesLeft = 43;
    t.localErase = {'\x1d', ' ', '\x1d'};
    t.remoteErase = {'\b', ' ', '\b'};
    if (colour) SetAnsiColors(t);
  }

  ManualClock clock{2026, 12, 22, 14, 30, 0};
  Screen screen;
  FakeKeyboard keyboard{clock};
  FakeLine caller{clock};
  PosixFileSystem files{"/nonexistent-folder"};
  FakeWait wait{clock, keyboard, caller};
  Platform platform{screen, keyboard, caller, clock, files, wait};
  TermState t{platform};
};

}  // namespace quarrigan
