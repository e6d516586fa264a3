// Removal of one file from a signal handler, chained before the handler that was there.
#include "runtime/posix/removal_on_signal.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <iterator>

namespace quarrigan {

namespace {

// Kept in static storage for the handler: a socket's path is never longer.
constexpr std::size_t kMaxPath = 108;
char removalPath[kMaxPath] = {};
constexpr int kRemovalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGINT, SIGQUIT};
struct sigaction previousActions[std::size(kRemovalSignals)];
bool installed = false;

void RemoveOnSignal(int signalNumber) {
  if (removalPath[0] != '\0') unlink(removalPath);
  for (std::size_t i = 0; i < std::size(kRemovalSignals); ++i) {
    if (kRemovalSignals[i] == signalNumber) sigaction(signalNumber, &previousActions[i], nullptr);
  }
  // Delivered to the earlier handler (or the default action) once this one returns.
  raise(signalNumber);
}

void Install() {
  struct sigaction action {};
  action.sa_handler = RemoveOnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_ONSTACK;
  for (std::size_t i = 0; i < std::size(kRemovalSignals); ++i) {
    sigaction(kRemovalSignals[i], nullptr, &previousActions[i]);
    if (previousActions[i].sa_handler == SIG_IGN) continue;
    sigaction(kRemovalSignals[i], &action, nullptr);
  }
}

}  // namespace

void RemoveOnFatalSignal(const std::string& path) {
  if (path.size() >= kMaxPath) return;
  std::memcpy(removalPath, path.c_str(), path.size() + 1);
  if (installed) return;
  installed = true;
  Install();
}

void ForgetRemovalOnSignal() { removalPath[0] = '\0'; }

}  // namespace quarrigan
