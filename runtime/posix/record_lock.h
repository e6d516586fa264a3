// An exclusive (or shared) fcntl record lock on the whole of an open file, waited for within a
// bound. Nodes of a board take it on a lock file beside a shared file; the kernel releases it when
// the descriptor is closed or the process dies.
#pragma once

#include <chrono>
#include <functional>

namespace quarrigan {

// Returns 0 once the lock is held, ETIMEDOUT when another holder kept it past the limit, or
// the errno of a failure. fault is asked before every attempt; a non-zero result is taken as
// that attempt's errno (tests inject failures and contention so).
int TakeExclusiveLock(int fd, std::chrono::milliseconds limit, const std::function<int()>& fault);

// The same for a shared lock, which readers take: it waits for an exclusive holder only.
int TakeSharedLock(int fd, std::chrono::milliseconds limit, const std::function<int()>& fault);

}  // namespace quarrigan
