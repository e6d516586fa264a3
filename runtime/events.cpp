// Event dispatch at the door's event points.
#include "runtime/events.h"

#include <utility>

#include "runtime/keys.h"

namespace quarrigan {

namespace {

// Clears a "running" flag however the handler leaves, an ending thrown from it included.
class RunningFlag {
 public:
  explicit RunningFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~RunningFlag() { flag_ = false; }
  // A copy's destructor would clear the flag while the handler was still running.
  RunningFlag(const RunningFlag&) = delete;
  RunningFlag& operator=(const RunningFlag&) = delete;

 private:
  bool& flag_;
};

// The index into traps_ for a two-byte key, a zero byte followed by the scan code of F2, F7 or
// F10. Any other key, such as "a", gives -1.
int TrapIndexOf(const std::string& key) {
  if (key.size() != 2 || key[0] != '\0') return -1;
  switch (static_cast<unsigned char>(key[1])) {
    case kScanF2:
      return static_cast<int>(TrapKey::kF2);
    case kScanF7:
      return static_cast<int>(TrapKey::kF7);
    case kScanF10:
      return static_cast<int>(TrapKey::kF10);
    default:
      return -1;
  }
}

}  // namespace

Events::Events(Keyboard& keyboard, const Clock& clock) : keyboard_(keyboard), clock_(clock) {}

void Events::Arm(TrapKey key) { traps_[static_cast<int>(key)].armed = true; }

void Events::Disarm(TrapKey key) { traps_[static_cast<int>(key)].armed = false; }

void Events::Bind(TrapKey key, std::function<void()> handler) {
  traps_[static_cast<int>(key)].handler = std::move(handler);
}

void Events::StopHolding(TrapKey key) {
  const int index = static_cast<int>(key);
  traps_[index].holds = false;
  std::erase_if(queue_,
                [index](const std::string& queued) { return TrapIndexOf(queued) == index; });
}

// Calling this again replaces the handler, starts a full period and lifts a suspension.
void Events::StartTimer(std::function<void()> handler) {
  tickHandler_ = std::move(handler);
  timerOn_ = true;
  timerSuspended_ = false;
  tickDeadline_ = clock_.Now() + kTimerPeriod;
}

void Events::SuspendTimer() {
  // A second suspend must not recompute the remainder, which would shrink while the timer stands
  // still.
  if (!timerOn_ || timerSuspended_) return;
  timerSuspended_ = true;
  Millis left = tickDeadline_ - clock_.Now();
  // An overdue tick keeps zero, so it falls due at once on resume. Otherwise, a deadline of 60 s
  // suspended at 40 s keeps 20 s, and a resume at 140 s sets it to 160 s.
  suspendedRemaining_ = left > Millis{0} ? left : Millis{0};
}

void Events::ResumeTimer() {
  if (!timerOn_ || !timerSuspended_) return;
  timerSuspended_ = false;
  tickDeadline_ = clock_.Now() + suspendedRemaining_;
}

void Events::Poll() {
  ReadKeyboard();
  // Comes before the handlers, so an ending thrown by the watch leaves before any of them starts.
  if (lineWatch_) lineWatch_();
  // Each round scans the queue from the front again, since a handler may itself call Poll() and
  // change it.
  while (RunOneTrapKey()) {
  }
  RunDueTick();
}

std::string Events::TakeKey() {
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    int trap = TrapIndexOf(*it);
    if (trap >= 0 && traps_[trap].armed) continue;  // left for the dispatcher
    std::string key = std::move(*it);
    queue_.erase(it);
    return key;
  }
  return {};
}

std::optional<Millis> Events::NextDeadline() const {
  // While a tick runs no other can start, so its deadline must not cut a wait short.
  if (!timerOn_ || timerSuspended_ || tickRunning_) return std::nullopt;
  return tickDeadline_;
}

void Events::ReadKeyboard() {
  for (std::string key = keyboard_.ReadKey(); !key.empty(); key = keyboard_.ReadKey()) {
    queue_.push_back(std::move(key));
  }
}

bool Events::RunOneTrapKey() {
  for (auto it = queue_.begin(); it != queue_.end();) {
    const int index = TrapIndexOf(*it);
    if (index < 0) {
      ++it;
      continue;
    }
    Trap& trap = traps_[index];
    // After StopHolding, a press during its own handler is dropped; otherwise it stays queued
    // until the handler returns.
    if (trap.running && !trap.holds) {
      it = queue_.erase(it);
      continue;
    }
    if (!trap.armed || trap.running || !trap.handler) {
      ++it;
      continue;
    }
    // The key leaves the queue before its handler runs, since a nested Poll() would find it again
    // and may invalidate the iterator, which is not used afterwards.
    queue_.erase(it);
    RunningFlag running(trap.running);
    trap.handler();
    return true;
  }
  return false;
}

void Events::RunDueTick() {
  if (!timerOn_ || timerSuspended_ || tickRunning_ || !tickHandler_) return;
  if (clock_.Now() < tickDeadline_) return;
  // Counted from the old deadline, not from now, so a late tick does not shift the phase: one due
  // at 60 s but run at 75 s is followed by one at 120 s.
  tickDeadline_ += kTimerPeriod;
  RunningFlag running(tickRunning_);
  tickHandler_();
}

}  // namespace quarrigan
