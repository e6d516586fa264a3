// Scripted local keys, each due at a simulated time.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/clock.h"
#include "runtime/keyboard.h"

namespace quarrigan {

class FakeKeyboard : public Keyboard {
 public:
  explicit FakeKeyboard(const Clock& clock) : clock_(clock) {}

  // Every byte of the text is one key press.
  void TypeAt(Millis at, std::string_view text);
  // One key, for example ExtendedKey(kScanF10).
  void PressAt(Millis at, std::string key);

  std::string ReadKey() override;
  // A door without a terminal of its own: no key can come from here.
  void SetAbsent() { absent_ = true; }
  bool CanAnswer() const override { return !absent_; }

  // Whether a key is due now but not yet read, and the time of the first one still to come.
  bool HasDueKey() const;
  std::optional<Millis> NextKeyTime() const;

 private:
  const Clock& clock_;
  std::deque<std::pair<Millis, std::string>> keys_;  // in time order
  bool absent_ = false;
};

}  // namespace quarrigan
