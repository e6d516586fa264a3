// The door's own subtractive lagged random generator with its shuffle table.
#include "game/random_generator.h"

#include <string>

namespace quarrigan {

namespace {

constexpr std::string_view kSeedPrefix = "Hoku Pe Lo Mun";
constexpr std::size_t kSeedPadding = 83;
constexpr std::int32_t kCharacterMultiplier = 8171717;
constexpr std::int32_t kIndexMultiplier = 997;
constexpr int kMixingPasses = 997;
constexpr int kMixingFirstI = 97;
constexpr int kMixingFirstK = 12;
constexpr std::int32_t kModulus = 1000000000;
constexpr int kFirstTarget = 55;
constexpr int kFirstSource = 24;
constexpr std::int32_t kFirstOutput = 77;
constexpr int kFirstShuffleSlot = 56;
constexpr int kShuffleSlots = 42;

// a - b in 32 bits, brought back into 0.. by one addition of the modulus when it is below 0.
// The door's own seeds never leave the range; odd seeds wrap instead of overflowing.
std::int32_t SubtractModulo(std::int32_t a, std::int32_t b) {
  std::int64_t difference = static_cast<std::int64_t>(a) - b;
  difference = static_cast<std::int32_t>(difference);
  if (difference < 0) difference += kModulus;
  return static_cast<std::int32_t>(difference);
}

// One step down a ring of slots: 1 is followed by the top slot.
int StepDown(int index, int top) { return index == 1 ? top : index - 1; }

}  // namespace

void FillSeedTable(RandomState& state, std::string_view seedText) {
  std::string working(kSeedPrefix);
  working += seedText;
  working.append(kSeedPadding, ' ');
  working.resize(RandomState::kSlots);
  for (int i = 1; i <= RandomState::kSlots; ++i) {
    const std::int32_t code = static_cast<unsigned char>(working[i - 1]);
    state.table[i] = code * kCharacterMultiplier + kIndexMultiplier * i;
  }
}

std::string VisitSeedText(std::string_view clockText, std::string_view node) {
  std::string seedText(clockText);
  const std::size_t first = node.find_first_not_of(' ');
  if (first == std::string_view::npos) return seedText;
  const std::string_view digits = node.substr(first, node.find_last_not_of(' ') + 1 - first);
  for (char c : digits) {
    if (c < '0' || c > '9') return seedText;
  }
  const std::size_t significant = digits.find_first_not_of('0');
  const std::string_view number =
      significant == std::string_view::npos ? "0" : digits.substr(significant);
  if (number != "1") seedText += number;
  return seedText;
}

void SeedRandom(RandomState& state, std::string_view seedText) {
  FillSeedTable(state, seedText);
  int i = kMixingFirstI;
  int k = kMixingFirstK;
  for (int pass = 0; pass < kMixingPasses; ++pass) {
    state.table[i] = SubtractModulo(state.table[i], state.table[k]);
    i = StepDown(i, RandomState::kSlots);
    k = StepDown(k, RandomState::kSlots);
  }
  state.targetIndex = kFirstTarget;
  state.sourceIndex = kFirstSource;
  state.lastOutput = kFirstOutput;
}

std::int32_t NextRandom(RandomState& state) {
  const int a = state.targetIndex;
  const int b = state.sourceIndex;
  const std::int32_t x = SubtractModulo(state.table[a], state.table[b]);
  state.table[a] = x;
  state.targetIndex = StepDown(a, RandomState::kLaggedSlots);
  state.sourceIndex = StepDown(b, RandomState::kLaggedSlots);
  // The previous output picks the slot; the value just made waits there for a later call.
  // Its remainder is taken as 0 or above so that even an odd state picks a real slot.
  std::int32_t pick = state.lastOutput % kShuffleSlots;
  if (pick < 0) pick += kShuffleSlots;
  const int s = kFirstShuffleSlot + pick;
  state.lastOutput = state.table[s];
  state.table[s] = x;
  return state.lastOutput;
}

std::int16_t RandomRange(RandomState& state, std::int16_t low, std::int16_t high) {
  const std::int32_t r = NextRandom(state);
  const std::int32_t span = static_cast<std::int16_t>(high - low + 1);
  // A span that wraps to 0 would divide by zero; no caller asks for such a range.
  if (span == 0) return low;
  return static_cast<std::int16_t>(r % span + low);
}

}  // namespace quarrigan
