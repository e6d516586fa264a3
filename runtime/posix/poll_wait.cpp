// One poll() over the keyboard and the caller's line, bounded by the next deadline.
#include "runtime/posix/poll_wait.h"

#include <poll.h>

#include <climits>
#include <utility>

namespace quarrigan {

PollWait::PollWait(const Clock& clock, std::function<int()> keyboardDescriptor,
                   const SerialLine& serial, std::function<void()> flush)
    : clock_(clock),
      keyboardDescriptor_(std::move(keyboardDescriptor)),
      serial_(serial),
      flush_(std::move(flush)) {}

PollWait::PollWait(const Clock& clock, int keyboardFd, const SerialLine& serial,
                   std::function<void()> flush)
    : PollWait(
          clock, [keyboardFd] { return keyboardFd; }, serial, std::move(flush)) {}

void PollWait::WaitForInput(std::optional<Millis> deadline, bool watchSerial) {
  if (flush_) flush_();

  int timeout = -1;
  if (deadline) {
    const Millis left = *deadline - clock_.Now();
    if (left <= Millis{0}) return;
    timeout = left.count() > INT_MAX ? INT_MAX : static_cast<int>(left.count());
  }

  pollfd entries[2];
  nfds_t count = 0;
  int keyboardFd = keyboardDescriptor_ ? keyboardDescriptor_() : -1;
  if (keyboardFd == hungUpKeyboardFd_) keyboardFd = -1;
  if (keyboardFd >= 0) entries[count++] = pollfd{keyboardFd, POLLIN, 0};
  const int serialFd = watchSerial ? serial_.PollDescriptor() : -1;
  if (serialFd >= 0) entries[count++] = pollfd{serialFd, POLLIN, 0};

  // Whatever poll() reports, the caller reads and checks; an interrupted wait (EINTR) simply
  // returns, so a hang-up flag set by a signal is seen at once.
  if (poll(entries, count, timeout) <= 0 || keyboardFd < 0) return;
  // A terminal that has gone away stays readable for ever; waking for it again and again
  // would spin. What it still held is read at the next event point all the same.
  if ((entries[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) hungUpKeyboardFd_ = keyboardFd;
}

}  // namespace quarrigan
