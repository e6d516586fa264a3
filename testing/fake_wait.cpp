// Simulated waits.
#include "testing/fake_wait.h"

#include <algorithm>

namespace quarrigan {

namespace {

// A door that waits this often in one test is spinning, not waiting.
constexpr int kMaxWaits = 1'000'000;

void TakeEarlier(std::optional<Millis>& next, std::optional<Millis> candidate) {
  if (candidate && (!next || *candidate < *next)) next = candidate;
}

}  // namespace

void FakeWait::WaitForInput(std::optional<Millis> deadline, bool watchSerial) {
  if (++waits_ > kMaxWaits) throw WaitForever{};
  if (observer_) observer_();
  if (keyboard_.HasDueKey()) return;
  if (watchSerial && serial_.HasDueInput()) return;

  std::optional<Millis> next;
  TakeEarlier(next, keyboard_.NextKeyTime());
  if (watchSerial) TakeEarlier(next, serial_.NextEventTime());
  TakeEarlier(next, deadline);
  if (!next) throw WaitForever{};
  clock_.AdvanceTo(*next);
}

}  // namespace quarrigan
