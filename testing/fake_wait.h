// The wait for input on simulated time: jumps to the next scripted input or the deadline.
#pragma once

#include <functional>
#include <optional>

#include "runtime/clock.h"
#include "runtime/input_wait.h"
#include "testing/fake_keyboard.h"
#include "testing/fake_line.h"
#include "testing/manual_clock.h"

namespace quarrigan {

// Thrown when the door would wait with nothing that could ever wake it.
struct WaitForever {};

class FakeWait : public InputWait {
 public:
  FakeWait(ManualClock& clock, FakeKeyboard& keyboard, FakeLine& line)
      : clock_(clock), keyboard_(keyboard), line_(line) {}

  void WaitForInput(std::optional<Millis> deadline, bool watchSerial) override;
  // The board sends its hang-up signal at the given time.
  void RequestEndAt(Millis at) { endAt_ = at; }
  bool EndRequested() const override { return endAt_ && clock_.Now() >= *endAt_; }

  int WaitCount() const { return waits_; }
  void SendOutput() override { ++sends_; }
  // How often the door sent its output between waits.
  int SendCount() const { return sends_; }
  // Called at the start of every wait, so that a test can look at the screens while the
  // door waits.
  void SetObserver(std::function<void()> observer) { observer_ = std::move(observer); }

 private:
  // One step of a wait; true when the wait goes on (it woke only to look at the line).
  bool WaitStep(std::optional<Millis> deadline, bool watchSerial);

  ManualClock& clock_;
  FakeKeyboard& keyboard_;
  FakeLine& line_;
  int waits_ = 0;
  int sends_ = 0;
  std::optional<Millis> endAt_;
  std::function<void()> observer_;
};

}  // namespace quarrigan
