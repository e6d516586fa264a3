// The wait for input on the real platform: poll() on the local keyboard and the caller's line.
#pragma once

#include <functional>
#include <optional>

#include "runtime/clock.h"
#include "runtime/input_wait.h"
#include "runtime/serial_line.h"

namespace quarrigan {

class PollWait : public InputWait {
 public:
  // keyboardDescriptor is asked at every wait (-1: no keyboard to watch), since the keyboard
  // stops being read when its terminal goes away; the line's descriptor is asked likewise,
  // since the line is opened after start-up. flush, when given, runs before every wait so
  // that the sysop's screen is up to date while the door sleeps.
  PollWait(const Clock& clock, std::function<int()> keyboardDescriptor, const SerialLine& serial,
           std::function<void()> flush = {});
  PollWait(const Clock& clock, int keyboardFd, const SerialLine& serial,
           std::function<void()> flush = {});

  // Sleeps in poll() until a watched descriptor is readable (or hung up), the deadline has
  // come, or a signal arrives (so that the caller looks at its flags).
  void WaitForInput(std::optional<Millis> deadline, bool watchSerial) override;

 private:
  const Clock& clock_;
  std::function<int()> keyboardDescriptor_;
  const SerialLine& serial_;
  std::function<void()> flush_;
  int hungUpKeyboardFd_ = -1;  // no longer watched once it reported a hang-up
};

}  // namespace quarrigan
