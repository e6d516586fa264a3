// The real clock: steady time for deadlines, local time for the texts.
#pragma once

#include "runtime/clock.h"

namespace quarrigan {

class SystemClock : public Clock {
 public:
  Millis Now() const override;
  std::string DateText() const override;
  std::string TimeText() const override;
};

}  // namespace quarrigan
