// The door's own subtractive lagged random generator with its shuffle table.
#pragma once

#include <cstdint>
#include <string_view>

#include "visit/random_state.h"

namespace quarrigan {

// The first half of seeding: fills slots 1 to 97 from the working text, before any mixing.
void FillSeedTable(RandomState& state, std::string_view seedText);

// Fills and mixes the table and sets the indices. The door passes its date and time texts.
void SeedRandom(RandomState& state, std::string_view seedText);

// A value in 0 to 999,999,999 for seed texts of codes below 123.
std::int32_t NextRandom(RandomState& state);

// A value in low to high; low must not be above high.
std::int16_t RandomRange(RandomState& state, std::int16_t low, std::int16_t high);

}  // namespace quarrigan
