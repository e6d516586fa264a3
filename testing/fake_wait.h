// The wait for input on simulated time: jumps to the next scripted input or the deadline.
#pragma once

#include <functional>

#include "runtime/clock.h"
#include "runtime/input_wait.h"
#include "testing/fake_keyboard.h"
#include "testing/fake_serial_line.h"

namespace quarrigan {

// Thrown when the door would wait with nothing that could ever wake it.
struct WaitForever {};

class FakeWait : public InputWait {
 public:
  FakeWait(ManualClock& clock, FakeKeyboard& keyboard, FakeSerialLine& serial)
      : clock_(clock), keyboard_(keyboard), serial_(serial) {}

  void WaitForInput(std::optional<Millis> deadline, bool watchSerial) override;

  int WaitCount() const { return waits_; }
  // Called at the start of every wait, so that a test can look at the screens while the
  // door waits.
  void SetObserver(std::function<void()> observer) { observer_ = std::move(observer); }

 private:
  ManualClock& clock_;
  FakeKeyboard& keyboard_;
  FakeSerialLine& serial_;
  int waits_ = 0;
  std::function<void()> observer_;
};

}  // namespace quarrigan
