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
  if (EndRequested() || serial_.CarrierLost()) return false;
  if (keyboard_.HasDueKey()) return false;
  if (watchSerial && serial_.HasDueInput()) return false;

  std::optional<Millis> next;
  TakeEarlier(next, keyboard_.NextKeyTime());
  // The carrier is watched in every wait; the caller's input only when asked for.
  if (watchSerial || serial_.IsOpen()) TakeEarlier(next, serial_.NextEventTime(watchSerial));
  TakeEarlier(next, endAt_);
  TakeEarlier(next, deadline);
  // A line that is only looked at: the wait wakes once a period to look, and goes on.
  const std::optional<Millis> look = serial_.CarrierLookPeriod();
  if (look && (!next || clock_.Now() + *look < *next)) {
    clock_.AdvanceTo(clock_.Now() + *look);
    serial_.LookAtCarrier();
    return true;
  }
  if (!next) throw WaitForever{};
  clock_.AdvanceTo(*next);
  return false;
}

}  // namespace quarrigan
