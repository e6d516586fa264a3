// One wait over the keyboard, the caller's line, the hang-up signal and the extras, bounded by
// the next deadline.
#include "runtime/posix/poll_wait.h"

#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <utility>

#include "runtime/posix/signals.h"

namespace quarrigan {

// The wait hands on poll()'s event bits; on Linux epoll's are the same numbers.
static_assert(EPOLLIN == POLLIN && EPOLLERR == POLLERR && EPOLLHUP == POLLHUP &&
              EPOLLRDHUP == POLLRDHUP);

PollWait::PollWait(const Clock& clock, std::function<int()> keyboardDescriptor, Connection& line,
                   std::function<void()> flush)
    : clock_(clock),
      keyboardDescriptor_(std::move(keyboardDescriptor)),
      line_(line),
      flush_(std::move(flush)) {}

PollWait::PollWait(const Clock& clock, int keyboardFd, Connection& line,
                   std::function<void()> flush)
    : PollWait(
          clock, [keyboardFd] { return keyboardFd; }, line, std::move(flush)) {}

PollWait::~PollWait() { DropEpoll(); }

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

PollWait::Slots PollWait::Wanted(bool watchSerial) const {
  Slots wanted{};
  int keyboardFd = keyboardDescriptor_ ? keyboardDescriptor_() : -1;
  if (keyboardFd == hungUpKeyboardFd_) keyboardFd = -1;
  if (keyboardFd >= 0) wanted[kKeyboardSlot] = {keyboardFd, POLLIN};
  // The caller's line is watched for a hang-up even while its input is left waiting, and for
  // room while output waits to go.
  const int serialFd = line_.PollDescriptor();
  if (serialFd >= 0) {
    const bool input = watchSerial && !line_.OutputBackedUp();
    wanted[kSerialSlot] = {serialFd, static_cast<short>(input ? POLLIN : POLLRDHUP)};
  }
  const int outputFd = line_.PendingOutput() > 0 ? line_.OutputDescriptor() : -1;
  if (outputFd >= 0 && outputFd == serialFd) {
    wanted[kSerialSlot].events = static_cast<short>(wanted[kSerialSlot].events | POLLOUT);
  } else if (outputFd >= 0) {
    wanted[kSerialOutputSlot] = {outputFd, POLLOUT};
  }
  const int signalFd = HangupDescriptor();
  if (signalFd >= 0) wanted[kSignalSlot] = {signalFd, POLLIN};
  for (std::size_t i = 0; i < extras_.size(); ++i) {
    const int fd = extras_[i].descriptor();
    if (fd >= 0) wanted[kFirstExtraSlot + i] = {fd, POLLIN};
  }
  return wanted;
}

void PollWait::DropEpoll() {
  if (epoll_ >= 0) close(epoll_);
  epoll_ = -1;
  registered_ = {};
}

bool PollWait::Register(const Slots& wanted) {
  if (epoll_ < 0) epoll_ = epoll_create1(EPOLL_CLOEXEC);
  if (epoll_ < 0) return false;
  if (wanted == registered_) return true;  // as at almost every wait
  for (std::size_t slot = 0; slot < kSlots; ++slot) {
    const Watched& want = wanted[slot];
    Watched& have = registered_[slot];
    if (want == have) continue;
    epoll_event event{};
    event.events = static_cast<std::uint32_t>(static_cast<unsigned short>(want.events));
    event.data.u64 = slot;
    if (want.fd == have.fd) {
      if (epoll_ctl(epoll_, EPOLL_CTL_MOD, want.fd, &event) != 0) return false;
      have.events = want.events;
      continue;
    }
    // A descriptor given up may be closed already, which took it out of the set.
    if (have.fd >= 0) epoll_ctl(epoll_, EPOLL_CTL_DEL, have.fd, nullptr);
    have = {};
    if (want.fd >= 0) {
      if (epoll_ctl(epoll_, EPOLL_CTL_ADD, want.fd, &event) != 0) return false;
      have = want;
    }
  }
  return true;
}

int PollWait::SleepInEpoll(int timeout, Revents& ready) {
  std::array<epoll_event, kSlots> events;  // filled by the kernel up to the count
  const int count = epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), timeout);
  for (int i = 0; i < count; ++i) {
    const epoll_event& event = events[static_cast<std::size_t>(i)];
    ready[event.data.u64] = static_cast<short>(event.events);
  }
  return count;
}

int PollWait::SleepInPoll(const Slots& wanted, int timeout, Revents& ready) {
  std::array<pollfd, kSlots> entries{};
  std::array<std::size_t, kSlots> slotOf{};
  std::size_t count = 0;
  for (std::size_t slot = 0; slot < kSlots; ++slot) {
    if (wanted[slot].fd < 0) continue;
    entries[count] = {wanted[slot].fd, wanted[slot].events, 0};
    slotOf[count++] = slot;
  }
  const int result = poll(entries.data(), count, timeout);
  for (std::size_t i = 0; result > 0 && i < count; ++i) ready[slotOf[i]] = entries[i].revents;
  return result;
}

int PollWait::Sleep(const Slots& wanted, int timeout, Revents& ready) {
  if (!pollOnly_ && !Register(wanted)) {
    pollOnly_ = true;
    DropEpoll();
  }
  return pollOnly_ ? SleepInPoll(wanted, timeout, ready) : SleepInEpoll(timeout, ready);
}

void PollWait::LookAtCarrier() {
  line_.LookAtCarrier();
  lastLook_ = clock_.Now();
}

void PollWait::SendOutput() {
  line_.Flush();
  if (flush_) flush_();
}

void PollWait::WaitForInput(std::optional<Millis> deadline, bool watchSerial) {
  SendOutput();
  // A modem's carrier is looked at once per wait, rather than at every print, unless the wake
  // for the key just taken has looked already.
  if (line_.CarrierLookPeriod() && !(lastLook_ && clock_.Now() - *lastLook_ < kFreshLook)) {
    LookAtCarrier();
  }

  for (;;) {
    if (HangupRequested() || line_.Closed()) return;
    const std::optional<Millis> lookPeriod = line_.CarrierLookPeriod();
    const Millis now = clock_.Now();
    if (deadline && *deadline <= now) return;
    const int timeout = TimeoutMillis(now, deadline, lookPeriod);

    // No allocation on the way to every key.
    const bool backedUp = line_.OutputBackedUp();
    const Slots wanted = Wanted(watchSerial);
    Revents ready{};  // no events but those the sleep reports
    // An interrupted wait (EINTR) simply returns, so that a flag set by a signal is seen.
    const int count = Sleep(wanted, timeout, ready);
    if (count < 0) return;
    if (count == 0) {
      if (!lookPeriod) return;
      LookAtCarrier();
      // Only a look: the wait goes on unless the deadline has come or the carrier went.
      continue;
    }
    // A terminal that has gone away stays readable for ever; waking for it again and again
    // would spin. What it still held is read at the next event point all the same.
    const short keyboard = ready[kKeyboardSlot];
    if ((keyboard & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      hungUpKeyboardFd_ = wanted[kKeyboardSlot].fd;
    }
    if (keyboard != 0 && keyboardReady_) keyboardReady_();
    // Input is taken in now, and a hang-up seen, so that the next event point ends the visit
    // rather than the wait spinning.
    const short serialInput = static_cast<short>(ready[kSerialSlot] & ~POLLOUT);
    if (serialInput != 0) LookAtCarrier();
    bool extraReady = false;
    for (std::size_t i = 0; i < extras_.size(); ++i) {
      const short revents = ready[kFirstExtraSlot + i];
      if (revents != 0) extras_[i].onReady(revents);
      extraReady = extraReady || revents != 0;
    }
    // Room for output: more of it goes, and the wait goes on unless something else came, or
    // the line takes input again (what it read before may be waiting to be taken).
    const bool outputRoom = (ready[kSerialSlot] & POLLOUT) != 0 || ready[kSerialOutputSlot] != 0;
    if (outputRoom) line_.Flush();
    const bool inputResumed = watchSerial && backedUp && !line_.OutputBackedUp();
    if (outputRoom && !inputResumed && keyboard == 0 && serialInput == 0 && !extraReady &&
        ready[kSignalSlot] == 0) {
      continue;
    }
    return;
  }
}

}  // namespace quarrigan
