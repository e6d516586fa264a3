// Rewrites the two Top 10 bulletins that the board shows its callers.
#pragma once

#include "door/door.h"

namespace quarrigan {

// The ANSI bulletin first, then the plain one, each replaced whole.
void WriteBulletins(Door& d);

}  // namespace quarrigan
