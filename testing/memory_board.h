// A board whose files are held in memory, for benchmarks: the door's own work measured on the
// fake platform, with no disk, no temporary folder and no fsync in the figures.
#pragma once

#include <string>

#include "runtime/platform.h"
#include "runtime/screen.h"
#include "testing/fake_keyboard.h"
#include "testing/fake_serial_line.h"
#include "testing/fake_wait.h"
#include "testing/manual_clock.h"
#include "testing/memory_file_system.h"
#include "visit/door.h"

namespace quarrigan {

class MemoryBoard {
 public:
  // A remote caller on COM1 at 2400 with 45 minutes, in colour, and a score file holding only
  // its header, as a board's door folder holds them before the first visit.
  explicit MemoryBoard(const std::string& callerName = "JOHN DOE");
  MemoryBoard(const MemoryBoard&) = delete;
  MemoryBoard& operator=(const MemoryBoard&) = delete;

  // Builds the door and runs the whole visit; returns the exit status.
  int Run();

  ManualClock clock{2026, 12, 22, 14, 30, 0};
  Screen screen;
  FakeKeyboard keyboard{clock};
  FakeSerialLine caller{clock};
  FakeWait wait{clock, keyboard, caller};
  MemoryFileSystem files;
  Platform platform{screen, keyboard, caller, clock, files, wait};
  std::string commandLine = "1";
};

}  // namespace quarrigan
