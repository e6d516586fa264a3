// The state of the door's random generator, kept with the visit; game/random_generator
// seeds and advances it.
#pragma once

#include <array>
#include <cstdint>

namespace quarrigan {

// A plain struct so that tests can look at the table; only the generator's routines change it.
struct RandomState {
  static constexpr int kLaggedSlots = 55;        // slots 1 to 55 receive the differences
  static constexpr int kSlots = 97;              // slots 56 to 97 are the shuffle slots
  std::array<std::int32_t, kSlots + 1> table{};  // slot 0 is never used
  int targetIndex = 0;
  int sourceIndex = 0;
  std::int32_t lastOutput = 0;
};

}  // namespace quarrigan
