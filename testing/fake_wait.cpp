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
  if (observer_) observer_();
  for (;;) {
    if (++waits_ > kMaxWaits) throw WaitForever{};
    if (!WaitStep(deadline, watchSerial)) return;
  }
}

bool FakeWait::WaitStep(std::optional<Millis> deadline, bool watchSerial) {
  if (EndRequested() || line_.Closed()) return false;
  if (keyboard_.HasDueKey()) return false;
  if (watchSerial && line_.HasDueInput()) return false;

  std::optional<Millis> next;
  TakeEarlier(next, keyboard_.NextKeyTime());
  // The carrier is watched in every wait; the caller's input only when asked for.
  if (watchSerial || line_.IsOpen()) TakeEarlier(next, line_.NextEventTime(watchSerial));
  TakeEarlier(next, endAt_);
  TakeEarlier(next, deadline);
  // A line that is only looked at: the wait wakes once a period to look, and goes on.
  const std::optional<Millis> look = line_.CarrierLookPeriod();
  if (look && (!next || clock_.Now() + *look < *next)) {
    clock_.AdvanceTo(clock_.Now() + *look);
    line_.LookAtCarrier();
    return true;
  }
  if (!next) throw WaitForever{};
  clock_.AdvanceTo(*next);
  return false;
}

}  // namespace quarrigan
