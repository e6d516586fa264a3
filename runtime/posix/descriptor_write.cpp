// The write loop shared by the tty line and the stream line.
#include "runtime/posix/descriptor_write.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "runtime/posix/hangup_signal.h"

namespace quarrigan {
namespace {

using SteadyClock = std::chrono::steady_clock;

ssize_t WriteSome(int fd, std::string_view bytes, bool isSocket) {
  if (isSocket) return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  return write(fd, bytes.data(), bytes.size());
}

enum class Wait { kWritable, kStalled, kFailed };

// Waits until the descriptor takes data again or the deadline passes.
Wait WaitWritable(int fd, SteadyClock::time_point deadline, bool giveUpOnHangup) {
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    if (left <= 0 || (giveUpOnHangup && HangupRequested())) return Wait::kStalled;
    pollfd entry{fd, POLLOUT, 0};
    const int ready = poll(&entry, 1, static_cast<int>(left));
    // Any event, an error or hang-up included, is left to the next write to report.
    if (ready > 0) return Wait::kWritable;
    if (ready < 0 && errno != EINTR) return Wait::kFailed;
  }
}

}  // namespace

WriteResult WriteFully(int fd, std::string_view bytes, bool isSocket,
                       std::chrono::milliseconds stallLimit, bool giveUpOnHangup) {
  auto deadline = SteadyClock::now() + stallLimit;
  while (!bytes.empty()) {
    const ssize_t written = WriteSome(fd, bytes, isSocket);
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      deadline = SteadyClock::now() + stallLimit;
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      return {WriteOutcome::kFailed, errno};
    }
    switch (WaitWritable(fd, deadline, giveUpOnHangup)) {
      case Wait::kWritable:
        break;
      case Wait::kStalled:
        return {WriteOutcome::kStalled};
      case Wait::kFailed:
        return {WriteOutcome::kFailed, errno};
    }
  }
  return {WriteOutcome::kDone};
}

void DrainOutput(int fd, std::chrono::milliseconds limit) {
  if (!isatty(fd)) return;
  const auto deadline = SteadyClock::now() + limit;
  for (;;) {
    int queued = 0;
    if (ioctl(fd, TIOCOUTQ, &queued) != 0) return;
    if (queued == 0) break;
    if (SteadyClock::now() >= deadline) {
      tcflush(fd, TCOFLUSH);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds{5});
  }
  // The driver's queue is empty: what is left is the UART's few bytes.
  tcdrain(fd);
}

}  // namespace quarrigan
