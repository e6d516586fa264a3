// The write loop shared by the tty line and the stream line.
#include "runtime/posix/descriptor_write.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "runtime/posix/signals.h"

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

WriteResult WriteAvailable(int fd, std::string_view bytes, bool isSocket) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = WriteSome(fd, bytes.substr(written), isSocket);
    if (count > 0) {
      written += static_cast<std::size_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      return {WriteOutcome::kFailed, errno, written};
    }
    break;  // full for now
  }
  return {WriteOutcome::kDone, 0, written};
}

namespace {

// Linux numbers its pseudo-terminal slaves (/dev/pts/N) with these device majors.
constexpr unsigned int kFirstPtySlaveMajor = 136;
constexpr unsigned int kPtySlaveMajors = 8;

int MillisLeft(SteadyClock::time_point deadline) {
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(
      0, std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count()));
}

// Every read of a pty's master that leaves it (almost) nothing to read wakes the writers of
// the slave; so does every write to the slave, which is why the watch starts after the last
// one. An edge-triggered watch reports each wake once: the first report after the watch's own
// start is the board having read. If the board read before the watch began, no wake comes and
// the wait runs to its limit, which costs time but loses nothing.
void WaitForPtyReader(int fd, std::chrono::milliseconds limit) {
  const int watch = epoll_create1(EPOLL_CLOEXEC);
  if (watch < 0) return;
  epoll_event line{};
  line.events = EPOLLOUT | EPOLLET;
  epoll_event signal{};
  signal.events = EPOLLIN;
  const int hangupFd = HangupDescriptor();
  bool watching = epoll_ctl(watch, EPOLL_CTL_ADD, fd, &line) == 0;
  if (watching && hangupFd >= 0) {
    watching = epoll_ctl(watch, EPOLL_CTL_ADD, hangupFd, &signal) == 0;
  }
  const auto deadline = SteadyClock::now() + limit;
  epoll_event events[2];
  // The first report is the line as it stands, not a read; a hang-up ends the wait at once.
  int count = watching ? epoll_wait(watch, events, 2, 0) : -1;
  bool done = count < 0;
  for (int i = 0; i < count; ++i) {
    if (events[i].events & (EPOLLHUP | EPOLLERR | EPOLLIN)) done = true;
  }
  while (!done && !HangupRequested()) {
    const int left = MillisLeft(deadline);
    if (left == 0) break;
    count = epoll_wait(watch, events, 2, left);
    if (count < 0 && errno == EINTR) continue;
    done = true;  // the reader's wake, a hang-up, the limit, or a failure to wait
  }
  close(watch);
}

// A pseudo-terminal's slave side: the door's end of a board's pty.
bool IsPseudoTerminal(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) return false;
  const unsigned int deviceMajor = major(info.st_rdev);
  return deviceMajor >= kFirstPtySlaveMajor && deviceMajor < kFirstPtySlaveMajor + kPtySlaveMajors;
}

}  // namespace

void DrainOutput(int fd, std::chrono::milliseconds limit, std::chrono::milliseconds ptyLimit) {
  if (!isatty(fd)) return;
  if (IsPseudoTerminal(fd)) {
    WaitForPtyReader(fd, ptyLimit);
    return;
  }
  const auto deadline = SteadyClock::now() + limit;
  for (;;) {
    int queued = 0;
    if (ioctl(fd, TIOCOUTQ, &queued) != 0) return;
    if (queued == 0) break;
    if (SteadyClock::now() >= deadline || HangupRequested()) {
      tcflush(fd, TCOFLUSH);
      return;
    }
    // A serial driver offers no wake for an emptied queue short of tcdrain(), which has no
    // bound: a short sleep between looks, for at most the limit.
    std::this_thread::sleep_for(std::chrono::milliseconds{10});
  }
  // The driver's queue is empty: what is left is the UART's few bytes.
  tcdrain(fd);
}

}  // namespace quarrigan
