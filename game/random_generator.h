// The door's own subtractive lagged random generator with its shuffle table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "visit/random_state.h"

namespace quarrigan {

// The first half of seeding: fills slots 1 to 97 from the working text, before any mixing.
void FillSeedTable(RandomState& state, std::string_view seedText);

// Fills and mixes the table and sets the indices. The door passes its date and time texts.
void SeedRandom(RandomState& state, std::string_view seedText);

// The seed text of a visit started at clockText (the date and time texts, 18 characters) on
// a node as the drop file or the command line names it. Doors started in the same second on
// two nodes must not toss the same coins, so a node other than 1 appends its number without
// leading zeros ("12-22-202614:30:002"); node 1, and a node that is no number or not known,
// keep the clock text alone and the classic sequence.
std::string VisitSeedText(std::string_view clockText, std::string_view node);

// A value in 0 to 999,999,999 for seed texts of codes below 123.
std::int32_t NextRandom(RandomState& state);

// A value in low to high; low must not be above high.
std::int16_t RandomRange(RandomState& state, std::int16_t low, std::int16_t high);

}  // namespace quarrigan
