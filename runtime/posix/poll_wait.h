// The wait for input on the real platform: one epoll (or poll()) on the local keyboard, the
// caller's line, the hang-up signal and a few more descriptors.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "runtime/clock.h"
#include "runtime/connection.h"
#include "runtime/input_wait.h"

namespace quarrigan {

class PollWait : public InputWait {
 public:
  // keyboardDescriptor is asked at every wait (-1: no keyboard to watch), since the keyboard
  // stops being read when its terminal goes away; the line's descriptor is asked likewise,
  // since the line is opened after start-up. flush, when given, runs before every wait so
  // that the sysop's screen is up to date while the door sleeps.
  PollWait(const Clock& clock, std::function<int()> keyboardDescriptor, Connection& line,
           std::function<void()> flush = {});
  PollWait(const Clock& clock, int keyboardFd, Connection& line, std::function<void()> flush = {});
  ~PollWait() override;
  PollWait(const PollWait&) = delete;
  PollWait& operator=(const PollWait&) = delete;

  // Sleeps until a watched descriptor is readable (or hung up), the deadline has come, the
  // line's carrier is found gone, or a signal arrives (so that the caller looks at its flags).
  // A line without a descriptor of its own for its hang-up is looked at as often as it asks
  // while the wait goes on. Output the line has not yet taken is sent as it takes more, while
  // the wait goes on; while it is backed up, the caller's input is not watched.
  void WaitForInput(std::optional<Millis> deadline, bool watchSerial) override;
  void SendOutput() override;
  bool EndRequested() const override;

  // Runs when the wait reported the keyboard, so that it reads only then.
  void SetKeyboardReady(std::function<void()> ready) { keyboardReady_ = std::move(ready); }

  static constexpr std::size_t kMaxExtraDescriptors = 4;

  // One more descriptor to watch in every wait, at most kMaxExtraDescriptors of them (asked
  // each time; -1: none now). When the wait reports it, onReady runs with its poll() events
  // before the wait returns.
  //
  // Every descriptor given (keyboard, line, extras) is kept registered with the kernel from one
  // wait to the next, so one that is closed must be given as -1 at a wait before its number is
  // given again for another file.
  void AddDescriptor(std::function<int()> descriptor, std::function<void(short)> onReady);

  // The time-out for a wait: up to the deadline, and no longer than the line's look period;
  // -1 for none. Zero or below when the deadline has passed.
  static int TimeoutMillis(Millis now, std::optional<Millis> deadline,
                           std::optional<Millis> lookPeriod);

 private:
  // What each wait watches, in fixed places: the keyboard, the line, the signal, the line's
  // output descriptor when it is another than its input's, the extras.
  static constexpr std::size_t kKeyboardSlot = 0;
  static constexpr std::size_t kSerialSlot = 1;
  static constexpr std::size_t kSignalSlot = 2;
  static constexpr std::size_t kSerialOutputSlot = 3;
  static constexpr std::size_t kFirstExtraSlot = 4;
  static constexpr std::size_t kSlots = kFirstExtraSlot + kMaxExtraDescriptors;

  struct Watched {
    int fd = -1;
    short events = 0;
    bool operator==(const Watched&) const = default;
  };
  using Slots = std::array<Watched, kSlots>;
  using Revents = std::array<short, kSlots>;

  struct Extra {
    std::function<int()> descriptor;
    std::function<void(short)> onReady;
  };

  Slots Wanted(bool watchSerial) const;
  // Sleeps up to timeout; the events of each slot, and the count of slots that have any.
  int Sleep(const Slots& wanted, int timeout, Revents& ready);
  bool Register(const Slots& wanted);
  int SleepInEpoll(int timeout, Revents& ready);
  static int SleepInPoll(const Slots& wanted, int timeout, Revents& ready);
  void DropEpoll();
  void LookAtCarrier();

  // A look this recent is not made again at the start of the next wait.
  static constexpr Millis kFreshLook{50};

  const Clock& clock_;
  std::function<int()> keyboardDescriptor_;
  Connection& line_;
  std::function<void()> flush_;
  std::function<void()> keyboardReady_;
  std::vector<Extra> extras_;
  int hungUpKeyboardFd_ = -1;       // no longer watched once it reported a hang-up
  std::optional<Millis> lastLook_;  // when the line was last looked at
  // The kernel keeps the watched set between waits, so a wait costs the same however many
  // descriptors it watches. A descriptor epoll refuses (a plain file) sends every later wait
  // to poll().
  int epoll_ = -1;
  bool pollOnly_ = false;
  Slots registered_{};
};

}  // namespace quarrigan
