// Signal handlers that do nothing but set one flag and wake the wait.
#include "runtime/posix/hangup_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace quarrigan {
namespace {

volatile std::sig_atomic_t hangupRequested = 0;
// The pipe whose read end the wait watches; never read, so it stays readable once written.
int wakeRead = -1;
volatile std::sig_atomic_t wakeWrite = -1;

void OnHangupSignal(int) {
  const int savedErrno = errno;
  hangupRequested = 1;
  if (wakeWrite >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(wakeWrite, &byte, 1);
  }
  errno = savedErrno;
}

}  // namespace

void InstallHangupSignals() {
  if (wakeRead < 0) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
      wakeRead = ends[0];
      wakeWrite = ends[1];
    }
  }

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

int HangupDescriptor() { return wakeRead; }

}  // namespace quarrigan
