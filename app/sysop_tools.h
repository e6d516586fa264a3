// The programs that never start a visit: --who and --watch, --add-board, --scores, --check and
// the player upkeep.
#pragma once

#include <optional>

#include "runtime/command_line.h"

namespace quarrigan {

// The program's exit status when the options name one of them; nothing for a visit.
std::optional<int> RunSysopTools(const LaunchOptions& options);

}  // namespace quarrigan
