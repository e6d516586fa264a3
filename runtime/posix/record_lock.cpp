// An exclusive or shared fcntl record lock on the whole of an open file, waited for within a bound.
#include "runtime/posix/record_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <optional>

namespace quarrigan {

namespace {

constexpr std::chrono::milliseconds kLockWaitTick{20};
constexpr std::chrono::milliseconds kLockRetryPause{2};

void OnLockWaitTick(int) {}

// While it lives, SIGALRM arrives at this thread every few milliseconds and interrupts a
// blocking lock wait (its handler is installed without SA_RESTART), so that the wait can look
// at its deadline. A tick that comes just before the wait starts is made up by the next one.
// The timer is aimed at the waiting thread, so a helper thread elsewhere cannot take the ticks.
class LockWaitTicks {
 public:
  LockWaitTicks() {
    struct sigaction action {};
    action.sa_handler = OnLockWaitTick;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &oldAction_);
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGALRM;
    event._sigev_un._tid = gettid();
    if (timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) return;
    itimerspec period{};
    period.it_interval.tv_nsec = static_cast<long>(std::chrono::nanoseconds(kLockWaitTick).count());
    period.it_value = period.it_interval;
    armed_ = timer_settime(timer_, 0, &period, nullptr) == 0;
    if (!armed_) timer_delete(timer_);
  }
  LockWaitTicks(const LockWaitTicks&) = delete;
  LockWaitTicks& operator=(const LockWaitTicks&) = delete;
  ~LockWaitTicks() {
    if (armed_) timer_delete(timer_);
    sigaction(SIGALRM, &oldAction_, nullptr);
  }

  // Without ticks a blocking wait could outlast its bound; the waiter then looks again after
  // a pause instead.
  bool Armed() const { return armed_; }

 private:
  struct sigaction oldAction_ {};
  timer_t timer_{};
  bool armed_ = false;
};

void Pause(std::chrono::nanoseconds length) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(length);
  timespec request{static_cast<time_t>(seconds.count()),
                   static_cast<long>((length - seconds).count())};
  while (nanosleep(&request, &request) != 0 && errno == EINTR) {
  }
}

int TakeRecordLock(int fd, short type, std::chrono::milliseconds limit,
                   const std::function<int()>& fault) {
  // Open-file-description locks conflict between descriptors of one process too; where the
  // kernel lacks them, the classic process lock does the same between nodes.
  int command = F_OFD_SETLK;
  const auto start = std::chrono::steady_clock::now();
  std::optional<LockWaitTicks> ticks;
  for (;;) {
    int failure = fault();
    if (failure == 0) {
      struct flock request {};
      request.l_type = type;
      request.l_whence = SEEK_SET;
      if (fcntl(fd, command, &request) == 0) return 0;
      failure = errno;
      if (failure == EINVAL && command == F_OFD_SETLK) {
        command = F_SETLK;
        continue;
      }
    }
    const bool busy = failure == EAGAIN || failure == EACCES || failure == EINTR;
    if (!busy) return failure;
    if (std::chrono::steady_clock::now() - start >= limit) return ETIMEDOUT;
    // Held by another node: wait in the kernel, which wakes the waiter the moment the lock is
    // free; the ticks interrupt that wait now and then, so that the bound is kept.
    if (!ticks) ticks.emplace();
    if (ticks->Armed()) {
      command = command == F_OFD_SETLK || command == F_OFD_SETLKW ? F_OFD_SETLKW : F_SETLKW;
    } else {
      Pause(kLockRetryPause);
    }
  }
}

}  // namespace

int TakeExclusiveLock(int fd, std::chrono::milliseconds limit, const std::function<int()>& fault) {
  return TakeRecordLock(fd, F_WRLCK, limit, fault);
}

int TakeSharedLock(int fd, std::chrono::milliseconds limit, const std::function<int()>& fault) {
  return TakeRecordLock(fd, F_RDLCK, limit, fault);
}

}  // namespace quarrigan
