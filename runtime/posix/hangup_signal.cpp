// Signal handlers that do nothing but set one flag.
#include "runtime/posix/hangup_signal.h"

#include <csignal>

namespace quarrigan {
namespace {

volatile std::sig_atomic_t hangupRequested = 0;

void OnHangupSignal(int) { hangupRequested = 1; }

}  // namespace

void InstallHangupSignals() {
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

}  // namespace quarrigan
