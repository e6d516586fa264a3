// The one table of exit reasons.
#include "term/exit_reason.h"

#include <array>

namespace quarrigan {

namespace {

// clang-format off
constexpr std::array<ExitReasonRule, 11> kRules = {{
    // reason                     log text                  turn   saves  listing
    {ExitReason::kFailure,        "",                       false, false, false},
    {ExitReason::kNoRoom,         "No Room Available",      false, false, false},
    {ExitReason::kPlayedToday,    "Aready Played Today",    false, false, false},
    {ExitReason::kQuitAtMenu,     "Quit Before Playing",    false, true,  false},
    {ExitReason::kQuitPlaying,    "Quit Playing At Hand #", true,  true,  false},
    {ExitReason::kBankrupt,       "Bankrupt",               false, true,  false},
    {ExitReason::kGameComplete,   "Game Complete",          false, true,  true},
    {ExitReason::kNoInput,        "No-Input Time-Out",      false, true,  false},
    {ExitReason::kCarrierDropped, "Carrier Dropped",        false, true,  false},
    {ExitReason::kTimeLimit,      "Time Limit Exceeded",    false, true,  false},
    {ExitReason::kForcedOff,      "Forced Off By Sysop",    false, false, false},
}};
// clang-format on

// The table is indexed by code: a row out of place would give one reason another's rule.
constexpr bool RulesInCodeOrder() {
  for (std::size_t i = 0; i < kRules.size(); ++i) {
    if (static_cast<std::size_t>(kRules[i].reason) != i) return false;
  }
  return true;
}
static_assert(RulesInCodeOrder());

}  // namespace

const ExitReasonRule& RuleOf(ExitReason reason) {
  const auto code = static_cast<std::size_t>(reason);
  return code < kRules.size() ? kRules[code] : kRules[0];
}

}  // namespace quarrigan
