// Signal handlers that do nothing but note the signal and wake the wait.
#include "runtime/posix/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace quarrigan {
namespace {

// A self-pipe: the handler writes a byte, the wait watches the read end.
struct Wake {
  int readEnd = -1;
  volatile std::sig_atomic_t writeEnd = -1;

  void Make() {
    if (readEnd >= 0) return;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
      readEnd = ends[0];
      writeEnd = ends[1];
    }
  }
  // Async-signal-safe; a full pipe is readable already.
  void Signal() const {
    if (writeEnd < 0) return;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(writeEnd, &byte, 1);
  }
};

volatile std::sig_atomic_t hangupRequested = 0;
// Never read, so it stays readable once written.
Wake hangupWake;

volatile std::sig_atomic_t resizes = 0;
Wake resizeWake;

void OnHangupSignal(int) {
  const int savedErrno = errno;
  hangupRequested = 1;
  hangupWake.Signal();
  errno = savedErrno;
}

void OnInterruptTick(int) {}

void OnResize(int) {
  const int savedErrno = errno;
  resizes = resizes + 1;
  resizeWake.Signal();
  errno = savedErrno;
}

}  // namespace

void InstallHangupSignals() {
  hangupWake.Make();

  struct sigaction action {};
  action.sa_handler = OnHangupSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a write stalled in poll() wakes up and gives up at once.
  action.sa_flags = 0;
  sigaction(SIGHUP, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

bool HangupRequested() { return hangupRequested != 0; }

int HangupDescriptor() { return hangupWake.readEnd; }

void InstallResizeSignal() {
  resizeWake.Make();
  struct sigaction action {};
  action.sa_handler = OnResize;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, nullptr);
}

std::sig_atomic_t ResizeCount() { return resizes; }

int ResizeDescriptor() { return resizeWake.readEnd; }

void DrainResizeDescriptor() {
  char bytes[64];
  while (resizeWake.readEnd >= 0 && read(resizeWake.readEnd, bytes, sizeof bytes) > 0) {
  }
}

InterruptTicks::InterruptTicks(std::chrono::milliseconds tick) {
  struct sigaction action {};
  action.sa_handler = OnInterruptTick;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, &oldAction_);
  sigevent event{};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = SIGALRM;
  event._sigev_un._tid = gettid();
  if (timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) return;
  itimerspec period{};
  period.it_interval.tv_nsec = static_cast<long>(std::chrono::nanoseconds(tick).count());
  period.it_value = period.it_interval;
  armed_ = timer_settime(timer_, 0, &period, nullptr) == 0;
  if (!armed_) timer_delete(timer_);
}

InterruptTicks::~InterruptTicks() {
  if (armed_) timer_delete(timer_);
  sigaction(SIGALRM, &oldAction_, nullptr);
}

}  // namespace quarrigan
