// An exclusive or shared fcntl record lock on the whole of an open file, waited for within a bound.
#include "runtime/posix/record_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <optional>

#include "runtime/posix/signals.h"

namespace quarrigan {

namespace {

constexpr std::chrono::milliseconds kLockWaitTick{20};
constexpr std::chrono::milliseconds kLockRetryPause{2};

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
  std::optional<InterruptTicks> ticks;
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
    if (!ticks) ticks.emplace(kLockWaitTick);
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
