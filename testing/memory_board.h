// A board whose files are held in memory, for benchmarks: the door's own work measured on the
// fake platform, with no disk, no temporary folder and no fsync in the figures.
#pragma once

#include <string>

#include "testing/memory_platform.h"
#include "visit/door.h"

namespace quarrigan {

class MemoryBoard : public MemoryPlatform {
 public:
  // A remote caller on COM1 at 2400 with 45 minutes, in colour, and a score file holding only
  // its header, as a board's door folder holds them before the first visit.
  explicit MemoryBoard(const std::string& callerName = "JOHN DOE");

  // Builds the door and runs the whole visit; returns the exit status.
  int Run();

  std::string commandLine = "1";
};

}  // namespace quarrigan
