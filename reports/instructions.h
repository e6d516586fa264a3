// Shows the instructions file in its colours, a page at a time.
#pragma once

#include "visit/door.h"

namespace quarrigan {

void ShowInstructions(Door& d);

}  // namespace quarrigan
