// The failure a call ends with, for tests that check its number and detail.
#pragma once

#include <optional>

#include "runtime/endings.h"

namespace quarrigan {

// The RuntimeFailure the call threw, or none when it returned.
template <typename Call>
std::optional<RuntimeFailure> FailureOf(Call call) {
  try {
    call();
  } catch (const RuntimeFailure& failure) {
    return failure;
  }
  return std::nullopt;
}

}  // namespace quarrigan
