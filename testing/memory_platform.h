// The fake platform with its files held in memory: what the benchmarks' board and the fuzz
// targets' door both run on.
#pragma once

#include "runtime/platform.h"
#include "runtime/screen.h"
#include "testing/fake_keyboard.h"
#include "testing/fake_line.h"
#include "testing/fake_wait.h"
#include "testing/manual_clock.h"
#include "testing/memory_file_system.h"

namespace quarrigan {

struct MemoryPlatform {
  MemoryPlatform() = default;
  MemoryPlatform(const MemoryPlatform&) = delete;
  MemoryPlatform& operator=(const MemoryPlatform&) = delete;

  ManualClock clock{2026, 12, 22, 14, 30, 0};
  Screen screen;
  FakeKeyboard keyboard{clock};
  FakeLine caller{clock};
  FakeWait wait{clock, keyboard, caller};
  MemoryFileSystem files;
  Platform platform{screen, keyboard, caller, clock, files, wait};
};

}  // namespace quarrigan
