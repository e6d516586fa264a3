// Scripted local keys.
#include "testing/fake_keyboard.h"

#include <algorithm>

namespace quarrigan {

// Every byte gets its own entry at the same time, so ReadKey hands out the text one byte per call.
void FakeKeyboard::TypeAt(Millis at, std::string_view text) {
  for (char c : text) PressAt(at, std::string(1, c));
}

void FakeKeyboard::PressAt(Millis at, std::string key) {
  // The search lands behind entries with an equal time, so keys due together are read in the order
  // they were scripted.
  auto later = std::upper_bound(keys_.begin(), keys_.end(), at,
                                [](Millis when, const auto& entry) { return when < entry.first; });
  keys_.insert(later, {at, std::move(key)});
}

std::string FakeKeyboard::ReadKey() {
  // An empty string means no key is due yet, even when later ones are queued.
  if (!HasDueKey()) return {};
  std::string key = std::move(keys_.front().second);
  keys_.pop_front();
  return key;
}

bool FakeKeyboard::HasDueKey() const {
  return !keys_.empty() && keys_.front().first <= clock_.Now();
}

std::optional<Millis> FakeKeyboard::NextKeyTime() const {
  if (keys_.empty()) return std::nullopt;
  return keys_.front().first;
}

}  // namespace quarrigan
