// The on-screen listing of every player of the month, 21 rows to a page.
#pragma once

#include "visit/door.h"

namespace quarrigan {

// Sorts the table, lists it and waits for Enter.
void ShowScores(Door& d);

}  // namespace quarrigan
