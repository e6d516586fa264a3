// The program's signal handlers that only note a signal: the board's request to hang up
// (SIGHUP, SIGTERM), a resized terminal (SIGWINCH), and SIGPIPE ignored. Each kind has a
// descriptor that a wait can watch, made readable by its handler. A blocking call is bounded
// by ticks of SIGALRM. The fatal signals have a handler of their own (fatal_signals.h).
#pragma once

#include <signal.h>
#include <time.h>

#include <chrono>
#include <csignal>

namespace quarrigan {

// SIGHUP and SIGTERM only set the flag, so the door ends through its carrier check and the
// caller's result is still saved; SIGPIPE is ignored, since a lost peer shows as EPIPE.
void InstallHangupSignals();

bool HangupRequested();

// Readable once a hang-up has been requested, and for ever after, so that a wait in poll()
// wakes at once even when the signal came just before it began; -1 before installing.
int HangupDescriptor();

// SIGWINCH counts the resizes; reads and writes that it interrupts carry on (poll() and
// ppoll() return all the same).
void InstallResizeSignal();

// How many resizes have come since the handler was installed: whoever follows them keeps the
// count it last saw.
std::sig_atomic_t ResizeCount();

// Readable after a resize until DrainResizeDescriptor(), so that a wait that begins just after
// the signal still wakes; -1 before installing.
int ResizeDescriptor();
void DrainResizeDescriptor();

// While it lives, SIGALRM arrives at this thread every tick and interrupts a blocking call
// (its handler is installed without SA_RESTART), so that the call can look at its deadline.
// A tick that comes just before the call starts is made up by the next one. The timer is
// aimed at the calling thread, so a helper thread elsewhere cannot take the ticks; the handler
// that was there before is put back at the end.
class InterruptTicks {
 public:
  explicit InterruptTicks(std::chrono::milliseconds tick);
  InterruptTicks(const InterruptTicks&) = delete;
  InterruptTicks& operator=(const InterruptTicks&) = delete;
  ~InterruptTicks();

  // Without ticks a blocking call could outlast its bound; the caller then looks again after
  // a pause instead.
  bool Armed() const { return armed_; }

 private:
  struct sigaction oldAction_ {};
  timer_t timer_{};
  bool armed_ = false;
};

}  // namespace quarrigan
