// The sysop keys and the minute timer, taken at the door's event points.
// Keys read from the keyboard wait in a queue; an armed trap key is taken out of it and its
// handler runs. While a handler runs, further events of its own kind are held.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "runtime/clock.h"
#include "runtime/keyboard.h"

namespace quarrigan {

enum class TrapKey { kF2 = 0, kF7 = 1, kF10 = 2 };

inline constexpr Millis kTimerPeriod{60'000};

class Events {
 public:
  Events(Keyboard& keyboard, const Clock& clock);

  void Arm(TrapKey key);
  void Disarm(TrapKey key);
  // Binding does not arm.
  void Bind(TrapKey key, std::function<void()> handler);
  // From now on a press of this key is no longer held for later: the presses queued now are
  // dropped, and so is one that comes while its handler runs. Once the visit has begun to end,
  // a record or a chat asked for earlier must not start inside the exit.
  void StopHolding(TrapKey key);

  // Switches the periodic timer on; the first tick falls due one period from now.
  void StartTimer(std::function<void()> handler);
  // A suspended timer keeps what was left of its period and goes on from there on resume.
  void SuspendTimer();
  void ResumeTimer();

  // Runs at every event point, after the keyboard has been read: the caller's line is looked
  // at there, so that its loss ends the visit wherever the door is.
  void SetLineWatch(std::function<void()> watch) { lineWatch_ = std::move(watch); }

  // The event point: reads the keyboard into the queue, then runs what is due.
  void Poll();

  // The next queued key that no armed trap took, or empty.
  std::string TakeKey();
  // Whether any key read from the keyboard is still queued.
  bool HasQueuedKeys() const { return !queue_.empty(); }

  // When the wait for input must end so that the next tick runs on time.
  std::optional<Millis> NextDeadline() const;

 private:
  struct Trap {
    bool armed = false;
    bool running = false;
    bool holds = true;
    std::function<void()> handler;
  };

  void ReadKeyboard();
  bool RunOneTrapKey();
  void RunDueTick();

  Keyboard& keyboard_;
  const Clock& clock_;
  std::deque<std::string> queue_;
  std::array<Trap, 3> traps_{};
  std::function<void()> tickHandler_;
  std::function<void()> lineWatch_;
  bool timerOn_ = false;
  bool timerSuspended_ = false;
  bool tickRunning_ = false;
  Millis tickDeadline_{0};
  Millis suspendedRemaining_{0};
};

}  // namespace quarrigan
