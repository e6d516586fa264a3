// The real wait: wakes for keyboard or line input, at the deadline, and flushes first.
#include "runtime/posix/poll_wait.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>

#include "runtime/posix/caller_line.h"
#include "runtime/posix/stream_line.h"
#include "testing/descriptors.h"
#include "testing/manual_clock.h"

namespace quarrigan {
namespace {

using namespace std::chrono_literals;

class SteadyTestClock : public Clock {
 public:
  Millis Now() const override {
    return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now().time_since_epoch());
  }
  std::string DateText() const override { return "01-01-2026"; }
  std::string TimeText() const override { return "00:00:00"; }
};

// A caller's line that is nothing but a descriptor to wait on.
class DescriptorLine : public Connection {
 public:
  explicit DescriptorLine(int fd) : fd_(fd) {}
  void Open(const std::string&) override {}
  void OpenSocket(int) override {}
  bool IsOpen() const override { return true; }
  void Write(std::string_view) override {}
  void Read(std::string&) override {}
  void Close() override {}
  int PollDescriptor() const override { return fd_; }
  void Flush() override { ++flushes; }
  bool Closed() const override { return lost; }
  std::optional<Millis> CarrierLookPeriod() const override { return lookPeriod; }
  void LookAtCarrier() override {
    ++looks;
    if (looks == lostAtLook) lost = true;
  }

  int flushes = 0;
  bool lost = false;
  std::optional<Millis> lookPeriod;
  int looks = 0;
  int lostAtLook = 0;

 private:
  int fd_;
};

class PollWaitTest : public ::testing::Test {
 protected:
  Millis Elapsed(std::optional<Millis> after, bool watchSerial) {
    const Millis start = clock_.Now();
    wait_.WaitForInput(after ? std::optional<Millis>(start + *after) : std::nullopt, watchSerial);
    return clock_.Now() - start;
  }

  SteadyTestClock clock_;
  Pipe keyboard_;
  Pipe line_;
  DescriptorLine serial_{line_.readEnd->get()};
  int flushes_ = 0;
  PollWait wait_{clock_, keyboard_.readEnd->get(), serial_, [this] { ++flushes_; }};
};

TEST_F(PollWaitTest, ReturnsAtTheDeadlineWhenNothingComes) {
  const Millis elapsed = Elapsed(40ms, true);
  EXPECT_GE(elapsed, 40ms);
  EXPECT_LT(elapsed, 2000ms);
  EXPECT_EQ(flushes_, 1);
}

TEST_F(PollWaitTest, APassedDeadlineReturnsAtOnceAfterTheFlush) {
  EXPECT_LT(Elapsed(-5ms, true), 1000ms);
  EXPECT_EQ(flushes_, 1);
}

TEST_F(PollWaitTest, ReturnsWhenAKeyArrives) {
  std::thread sysop([this] {
    std::this_thread::sleep_for(20ms);
    Send(keyboard_.writeEnd->get(), "k");
  });
  EXPECT_LT(Elapsed(10000ms, false), 5000ms);
  sysop.join();
}

TEST_F(PollWaitTest, TheCallersLineWakesOnlyWhenWatched) {
  Send(line_.writeEnd->get(), "k");
  EXPECT_GE(Elapsed(40ms, false), 40ms);
  EXPECT_LT(Elapsed(5000ms, true), 1000ms);
}

TEST_F(PollWaitTest, AKeyboardThatIsNotReadIsNotWatched) {
  Send(keyboard_.writeEnd->get(), "k");
  PollWait wait(
      clock_, [] { return -1; }, serial_);
  const Millis start = clock_.Now();
  wait.WaitForInput(start + 40ms, false);
  EXPECT_GE(clock_.Now() - start, 40ms);
}

TEST_F(PollWaitTest, AKeyboardThatHungUpIsNotWatchedAgain) {
  keyboard_.writeEnd->Reset();
  EXPECT_LT(Elapsed(5000ms, false), 1000ms);  // the hang-up itself still wakes the wait once
  EXPECT_GE(Elapsed(40ms, false), 40ms);
}

TEST_F(PollWaitTest, RefusesMoreExtraDescriptorsThanItHasRoomFor) {
  for (std::size_t i = 0; i < PollWait::kMaxExtraDescriptors; ++i) {
    wait_.AddDescriptor([] { return -1; }, [](short) {});
  }
  EXPECT_THROW(wait_.AddDescriptor([] { return -1; }, [](short) {}), std::logic_error);
  EXPECT_LT(Elapsed(-5ms, true), 1000ms);  // the ones it took still serve
}

// The kernel keeps what the wait watches from one wait to the next: a descriptor that is given
// up, swapped for another or watched for other events must be seen as it is now.
TEST_F(PollWaitTest, WatchesTheDescriptorsAsTheyAreAtEachWait) {
  Pipe first;
  Pipe second;
  Send(first.writeEnd->get(), "k");
  Send(second.writeEnd->get(), "k");
  int given = first.readEnd->get();
  int reported = -1;
  wait_.AddDescriptor([&given] { return given; }, [&](short) { reported = given; });

  EXPECT_LT(Elapsed(5000ms, false), 1000ms);
  EXPECT_EQ(reported, first.readEnd->get());
  given = -1;
  reported = -1;
  EXPECT_GE(Elapsed(40ms, false), 40ms);
  EXPECT_EQ(reported, -1);
  given = second.readEnd->get();
  EXPECT_LT(Elapsed(5000ms, false), 1000ms);
  EXPECT_EQ(reported, second.readEnd->get());

  // The line, readable all along, wakes the wait only while its input is watched.
  given = -1;
  Send(line_.writeEnd->get(), "k");
  EXPECT_GE(Elapsed(40ms, false), 40ms);
  EXPECT_LT(Elapsed(5000ms, true), 1000ms);
  EXPECT_GE(Elapsed(40ms, false), 40ms);
}

// The kernel's lasting watch takes a descriptor once; one given twice (the keyboard read from
// the caller's own line) sends the wait to poll(), which still sleeps and still wakes.
TEST_F(PollWaitTest, ADescriptorGivenTwiceIsStillWaitedOn) {
  PollWait wait(clock_, line_.readEnd->get(), serial_);
  Millis start = clock_.Now();
  wait.WaitForInput(start + 40ms, true);
  EXPECT_GE(clock_.Now() - start, 40ms);
  Send(line_.writeEnd->get(), "k");
  start = clock_.Now();
  wait.WaitForInput(start + 5000ms, true);
  EXPECT_LT(clock_.Now() - start, 1000ms);
}

// A modem's lines are read at every wait, but not again at once after the wake that brought
// the key the door has just taken.
TEST(PollWaitModem, LooksAtEveryWaitButNotTwiceForOneKey) {
  ManualClock clock(2026, 12, 23, 12, 0, 0);
  Pipe line;
  DescriptorLine modem(line.readEnd->get());
  modem.lookPeriod = 1000ms;
  PollWait wait(
      clock, [] { return -1; }, modem);
  Send(line.writeEnd->get(), "k");  // left unread: every wait wakes for it at once
  wait.WaitForInput(clock.Now() + 5000ms, true);
  EXPECT_EQ(modem.looks, 2);  // the wait's own look, and the wake's
  wait.WaitForInput(clock.Now() + 5000ms, true);
  EXPECT_EQ(modem.looks, 3);
  clock.Advance(1000ms);
  wait.WaitForInput(clock.Now() + 5000ms, true);
  EXPECT_EQ(modem.looks, 5);
}

TEST(PollWaitTimeout, UpToTheDeadlineAndNoLongerThanTheLookPeriod) {
  struct Case {
    std::optional<Millis> deadline;
    std::optional<Millis> look;
    int expected;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, -1}, {1500ms, std::nullopt, 500},
      {std::nullopt, 1000ms, 1000},     {1500ms, 1000ms, 500},
      {5000ms, 1000ms, 1000},           {900ms, std::nullopt, -100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PollWait::TimeoutMillis(1000ms, c.deadline, c.look), c.expected);
  }
}

// Each of these waits has no deadline: only the behaviour under test can end it. The child's
// alarm turns a wait that never ends into a failure instead of a hung test.
void EndsWithoutDeadline(DescriptorLine& line) {
  alarm(20);
  Pipe keyboard;
  SteadyTestClock clock;
  PollWait wait(clock, keyboard.readEnd->get(), line);
  wait.WaitForInput(std::nullopt, true);
  std::exit(line.flushes == 1 ? 0 : 3);
}

TEST(PollWaitDeathTest, ALostLineReturnsAtOnceAfterItsOutputWasSent) {
  Pipe idle;
  DescriptorLine line(idle.readEnd->get());
  line.lost = true;
  EXPECT_EXIT(EndsWithoutDeadline(line), testing::ExitedWithCode(0), "");
}

TEST(PollWaitDeathTest, AModemIsLookedAtUntilItsCarrierIsFoundGone) {
  Pipe idle;
  DescriptorLine line(idle.readEnd->get());
  line.lookPeriod = 1ms;
  line.lostAtLook = 3;
  EXPECT_EXIT(
      {
        alarm(20);
        SteadyTestClock clock;
        PollWait wait(
            clock, [] { return -1; }, line);
        wait.WaitForInput(std::nullopt, false);
        std::exit(line.looks == 3 ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
}

TEST(PollWaitDeathTest, AHangUpOnTheLineIsLookedAtEvenWhileItsInputWaits) {
  Pipe callerGone;
  callerGone.writeEnd->Reset();
  DescriptorLine line(callerGone.readEnd->get());
  line.lostAtLook = 1;
  EXPECT_EXIT(
      {
        alarm(20);
        SteadyTestClock clock;
        PollWait wait(
            clock, [] { return -1; }, line);
        wait.WaitForInput(std::nullopt, false);
        std::exit(line.lost ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
}

// Once the end of a socket has been read, every later wait returns at once, its input watched
// or not, rather than sleeping to the next tick with nothing to wake it.
TEST(PollWaitDeathTest, AnEndOnceReadIsNotSleptThrough) {
  EXPECT_EXIT(
      {
        alarm(20);
        SocketPair ends;
        CallerLine line(std::make_unique<StreamLine>(ends.door->get(), ends.door->get()),
                        FilterChoice{});
        line.Open("COM1:");
        ends.caller->Reset();
        line.LookAtCarrier();
        SteadyTestClock clock;
        PollWait wait(
            clock, [] { return -1; }, line);
        wait.WaitForInput(std::nullopt, true);
        wait.WaitForInput(std::nullopt, false);
        std::exit(line.Closed() ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quarrigan
