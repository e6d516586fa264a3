// A door on the fake platform with its files in memory, for the fuzz targets that read a file
// through the door's own routines.
#pragma once

#include <cstddef>
#include <cstdint>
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

struct FuzzDoor {
  FuzzDoor() { door.localMode = 1; }

  ManualClock clock{2026, 12, 22, 14, 30, 0};
  Screen screen;
  FakeKeyboard keyboard{clock};
  FakeSerialLine caller{clock};
  FakeWait wait{clock, keyboard, caller};
  MemoryFileSystem files;
  Platform platform{screen, keyboard, caller, clock, files, wait};
  Door door{platform};
};

inline std::string FuzzBytes(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace quarrigan
