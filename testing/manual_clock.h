// Simulated time for tests, and the calendar texts that go with it.
#pragma once

#include <chrono>
#include <string>

#include "runtime/clock.h"

namespace quarrigan {

// Simulated time: nothing moves until a test (or the fake wait) advances it.
// The calendar moves along with the monotonic time.
class ManualClock : public Clock {
 public:
  // Starts at the given calendar moment, for example (2026, 12, 31, 23, 59, 0).
  ManualClock(int year, int month, int day, int hour, int minute, int second);

  Millis Now() const override { return now_; }
  std::string DateText() const override;
  std::string TimeText() const override;

  void Advance(Millis by) { now_ += by; }
  void AdvanceTo(Millis when) {
    if (when > now_) now_ = when;
  }

 private:
  std::chrono::sys_seconds CalendarNow() const;

  Millis now_{0};
  std::chrono::sys_seconds start_;
};

}  // namespace quarrigan
