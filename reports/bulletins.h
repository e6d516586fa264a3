// Rewrites the two Top 10 bulletins that the board shows its callers.
#pragma once

#include "visit/door.h"

namespace quarrigan {

// The ANSI bulletin first, then the plain one, each replaced whole. Called under the score
// file's lock, which every writer of the bulletins takes.
void WriteBulletins(Door& d);

}  // namespace quarrigan
