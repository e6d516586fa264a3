// The wait for input on the real platform: poll() on the local keyboard and the caller's line.
#pragma once

#include <functional>
#include <optional>
#include <vector>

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
  PollWait(const Clock& clock, std::function<int()> keyboardDescriptor, SerialLine& serial,
           std::function<void()> flush = {});
  PollWait(const Clock& clock, int keyboardFd, SerialLine& serial,
           std::function<void()> flush = {});

  // Sleeps in poll() until a watched descriptor is readable (or hung up), the deadline has
  // come, the line's carrier is found gone, or a signal arrives (so that the caller looks at
  // its flags). A line without a descriptor of its own for its hang-up is looked at as often
  // as it asks while the wait goes on.
  void WaitForInput(std::optional<Millis> deadline, bool watchSerial) override;
  bool EndRequested() const override;

  // Runs when poll() reported the keyboard, so that it reads only then.
  void SetKeyboardReady(std::function<void()> ready) { keyboardReady_ = std::move(ready); }

  static constexpr std::size_t kMaxExtraDescriptors = 4;

  // One more descriptor to watch in every wait, at most kMaxExtraDescriptors of them (asked
  // each time; -1: none now). When poll() reports it, onReady runs with its events before the
  // wait returns.
  void AddDescriptor(std::function<int()> descriptor, std::function<void(short)> onReady);

  // The poll() time-out for a wait: up to the deadline, and no longer than the line's look
  // period; -1 for none. Zero or below when the deadline has passed.
  static int TimeoutMillis(Millis now, std::optional<Millis> deadline,
                           std::optional<Millis> lookPeriod);

 private:
  struct Extra {
    std::function<int()> descriptor;
    std::function<void(short)> onReady;
  };

  const Clock& clock_;
  std::function<int()> keyboardDescriptor_;
  SerialLine& serial_;
  std::function<void()> flush_;
  std::function<void()> keyboardReady_;
  std::vector<Extra> extras_;
  int hungUpKeyboardFd_ = -1;  // no longer watched once it reported a hang-up
};

}  // namespace quarrigan
