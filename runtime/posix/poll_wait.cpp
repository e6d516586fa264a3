// One poll() over the keyboard, the caller's line and the hang-up signal, bounded by the next
// deadline.
#include "runtime/posix/poll_wait.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <climits>
#include <stdexcept>
#include <utility>

#include "runtime/posix/hangup_signal.h"

namespace quarrigan {

PollWait::PollWait(const Clock& clock, std::function<int()> keyboardDescriptor, SerialLine& serial,
                   std::function<void()> flush)
    : clock_(clock),
      keyboardDescriptor_(std::move(keyboardDescriptor)),
      serial_(serial),
      flush_(std::move(flush)) {}

PollWait::PollWait(const Clock& clock, int keyboardFd, SerialLine& serial,
                   std::function<void()> flush)
    : PollWait(
          clock, [keyboardFd] { return keyboardFd; }, serial, std::move(flush)) {}

bool PollWait::EndRequested() const { return HangupRequested(); }

void PollWait::AddDescriptor(std::function<int()> descriptor, std::function<void(short)> onReady) {
  // The wait's table of descriptors has room for so many and no more.
  if (extras_.size() == kMaxExtraDescriptors) throw std::logic_error("too many extra descriptors");
  extras_.push_back({std::move(descriptor), std::move(onReady)});
}

int PollWait::TimeoutMillis(Millis now, std::optional<Millis> deadline,
                            std::optional<Millis> lookPeriod) {
  std::optional<Millis> left;
  if (deadline) left = *deadline - now;
  if (lookPeriod && (!left || *lookPeriod < *left)) left = *lookPeriod;
  if (!left) return -1;
  return static_cast<int>(std::min<Millis::rep>(left->count(), INT_MAX));
}

void PollWait::WaitForInput(std::optional<Millis> deadline, bool watchSerial) {
  serial_.Flush();
  if (flush_) flush_();
  // A modem's carrier is looked at once per wait, rather than at every print.
  if (serial_.CarrierLookPeriod()) serial_.LookAtCarrier();

  for (;;) {
    if (HangupRequested() || serial_.CarrierLost()) return;
    const std::optional<Millis> lookPeriod = serial_.CarrierLookPeriod();
    const int timeout = TimeoutMillis(clock_.Now(), deadline, lookPeriod);
    if (deadline && *deadline <= clock_.Now()) return;

    // Keyboard, line, signal and the extras: no allocation on the way to every key.
    std::array<pollfd, 3 + kMaxExtraDescriptors> entries{};
    std::size_t count = 0;
    int keyboardFd = keyboardDescriptor_ ? keyboardDescriptor_() : -1;
    if (keyboardFd == hungUpKeyboardFd_) keyboardFd = -1;
    if (keyboardFd >= 0) entries[count++] = {keyboardFd, POLLIN, 0};
    // The caller's line is watched for a hang-up even while its input is left waiting.
    const int serialFd = serial_.PollDescriptor();
    const std::size_t serialEntry = count;
    if (serialFd >= 0) {
      entries[count++] = {serialFd, static_cast<short>(watchSerial ? POLLIN : POLLRDHUP), 0};
    }
    const int signalFd = HangupDescriptor();
    if (signalFd >= 0) entries[count++] = {signalFd, POLLIN, 0};
    const std::size_t firstExtra = count;
    std::array<std::size_t, kMaxExtraDescriptors> extraOf{};
    std::size_t extraCount = 0;
    for (std::size_t i = 0; i < extras_.size(); ++i) {
      const int fd = extras_[i].descriptor();
      if (fd < 0) continue;
      entries[count++] = {fd, POLLIN, 0};
      extraOf[extraCount++] = i;
    }

    // An interrupted wait (EINTR) simply returns, so that a flag set by a signal is seen.
    const int ready = poll(entries.data(), count, timeout);
    if (ready < 0) return;
    if (ready == 0) {
      if (!lookPeriod) return;
      serial_.LookAtCarrier();
      // Only a look: the wait goes on unless the deadline has come or the carrier went.
      continue;
    }
    // A terminal that has gone away stays readable for ever; waking for it again and again
    // would spin. What it still held is read at the next event point all the same.
    if (keyboardFd >= 0 && (entries[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      hungUpKeyboardFd_ = keyboardFd;
    }
    if (keyboardFd >= 0 && entries[0].revents != 0 && keyboardReady_) keyboardReady_();
    // Input is taken in now, and a hang-up seen, so that the next event point ends the visit
    // rather than the wait spinning.
    if (serialFd >= 0 && entries[serialEntry].revents != 0) serial_.LookAtCarrier();
    for (std::size_t i = 0; i < extraCount; ++i) {
      const short revents = entries[firstExtra + i].revents;
      if (revents != 0) extras_[extraOf[i]].onReady(revents);
    }
    return;
  }
}

}  // namespace quarrigan
