// The door's own subtractive lagged random generator with its shuffle table.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quarrigan {

// A plain struct so that tests can look at the table; only the routines below change it.
struct RandomState {
  static constexpr int kLaggedSlots = 55;        // slots 1 to 55 receive the differences
  static constexpr int kSlots = 97;              // slots 56 to 97 are the shuffle slots
  std::array<std::int32_t, kSlots + 1> table{};  // slot 0 is never used
  int targetIndex = 0;
  int sourceIndex = 0;
  std::int32_t lastOutput = 0;
};

// The first half of seeding: fills slots 1 to 97 from the working text, before any mixing.
void FillSeedTable(RandomState& state, std::string_view seedText);

// Fills and mixes the table and sets the indices. The door passes its date and time texts.
void SeedRandom(RandomState& state, std::string_view seedText);

// A value in 0 to 999,999,999 for seed texts of codes below 123.
std::int32_t NextRandom(RandomState& state);

// A value in low to high; low must not be above high.
std::int16_t RandomRange(RandomState& state, std::int16_t low, std::int16_t high);

}  // namespace quarrigan
