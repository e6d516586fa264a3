// Monotonic time for deadlines, and the calendar texts the door shows and stores.
#pragma once

#include <chrono>
#include <string>

namespace quarrigan {

using Millis = std::chrono::milliseconds;

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic time since an arbitrary start.
  virtual Millis Now() const = 0;
  // Today as MM-DD-YYYY.
  virtual std::string DateText() const = 0;
  // The time of day as HH:MM:SS, 24-hour.
  virtual std::string TimeText() const = 0;
};

}  // namespace quarrigan
