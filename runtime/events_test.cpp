// The event core on its own: which handler runs when, what is held, and the minute's phase.
#include "runtime/events.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/keys.h"
#include "testing/fake_keyboard.h"
#include "testing/manual_clock.h"

namespace quarrigan {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

const std::string kF2 = ExtendedKey(kScanF2);
const std::string kF7 = ExtendedKey(kScanF7);
const std::string kF10 = ExtendedKey(kScanF10);

// Events over a scripted keyboard, with every handler writing what it did into one trace.
struct EventRig {
  EventRig() {
    for (TrapKey key : {TrapKey::kF2, TrapKey::kF7, TrapKey::kF10}) events.Arm(key);
  }
  void Bind(TrapKey key, const std::string& name, std::function<void()> inside = {}) {
    events.Bind(key, [this, name, inside] {
      trace.push_back(name + " in");
      if (inside) inside();
      trace.push_back(name + " out");
    });
  }

  ManualClock clock{2026, 12, 22, 14, 30, 0};
  FakeKeyboard keyboard{clock};
  Events events{keyboard, clock};
  std::vector<std::string> trace;
};

TEST(Events, AKeyPressedWhileItsOwnHandlerRunsWaitsForItToReturn) {
  EventRig rig;
  rig.keyboard.PressAt(0ms, kF2);
  rig.keyboard.PressAt(1s, kF2);
  rig.Bind(TrapKey::kF2, "F2", [&rig] {
    rig.clock.AdvanceTo(1s);
    rig.events.Poll();  // the second F2 is read here, and held
    rig.trace.push_back("F2 still running");
  });
  rig.events.Poll();
  EXPECT_THAT(rig.trace, ElementsAre("F2 in", "F2 still running", "F2 out", "F2 in",
                                     "F2 still running", "F2 out"));
  EXPECT_FALSE(rig.events.HasQueuedKeys());
}

TEST(Events, AnotherKindRunsInsideAHandlerAndUnarmedKeysStayForTheEditor) {
  EventRig rig;
  rig.events.Disarm(TrapKey::kF7);
  rig.keyboard.PressAt(0ms, kF2);
  rig.keyboard.PressAt(1s, "a");
  rig.keyboard.PressAt(1s, kF7);
  rig.keyboard.PressAt(1s, kF10);
  rig.Bind(TrapKey::kF7, "F7");
  rig.Bind(TrapKey::kF10, "F10");
  rig.Bind(TrapKey::kF2, "F2", [&rig] {
    rig.clock.AdvanceTo(1s);
    rig.events.Poll();
  });
  rig.events.Poll();
  EXPECT_THAT(rig.trace, ElementsAre("F2 in", "F10 in", "F10 out", "F2 out"));
  // What no armed trap took is left in order for the line editor.
  EXPECT_EQ(rig.events.TakeKey(), "a");
  EXPECT_EQ(rig.events.TakeKey(), kF7);
  EXPECT_EQ(rig.events.TakeKey(), "");
}

// A table of suspensions: when the chat began and ended, and when the next ticks fall.
TEST(Events, ASuspendedMinuteGoesOnWithWhatWasLeftOfIt) {
  struct Case {
    Millis suspendAt, resumeAt;
    std::vector<Millis> ticks;  // polled every second up to 300 s
  };
  const std::vector<Case> cases = {
      {40s, 140s, {160s, 220s, 280s}},
      {10s, 20s, {70s, 130s, 190s, 250s}},
      {70s, 70s, {60s, 120s, 180s, 240s, 300s}},
      {59s, 200s, {201s, 261s}},
  };
  for (const Case& c : cases) {
    ManualClock clock{2026, 12, 22, 14, 30, 0};
    FakeKeyboard keyboard{clock};
    Events events{keyboard, clock};
    std::vector<Millis> ticks;
    events.StartTimer([&] { ticks.push_back(clock.Now()); });
    for (Millis at = 0ms; at <= 300s; at += 1s) {
      clock.AdvanceTo(at);
      if (at == c.suspendAt) events.SuspendTimer();
      if (at == c.resumeAt) events.ResumeTimer();
      events.Poll();
      if (at >= c.suspendAt && at < c.resumeAt) {
        EXPECT_EQ(events.NextDeadline(), std::nullopt) << at.count();
      }
    }
    EXPECT_EQ(ticks, c.ticks) << c.suspendAt.count() << " to " << c.resumeAt.count();
  }
}

// Once a visit has begun to end, F2 is no longer held: presses waiting from before are dropped,
// a new press still runs, and one that comes while it runs is dropped instead of held.
TEST(Events, AKeyNoLongerHeldDropsItsWaitingPressesAndThoseDuringItsHandler) {
  EventRig rig;
  rig.Bind(TrapKey::kF10, "F10");
  rig.Bind(TrapKey::kF2, "F2", [&rig] {
    rig.clock.Advance(1s);
    rig.events.Poll();
  });
  rig.keyboard.PressAt(0ms, kF2);
  rig.keyboard.PressAt(0ms, kF10);
  // Pressed while the keys were disarmed: read into the queue, not run.
  rig.events.Disarm(TrapKey::kF2);
  rig.events.Disarm(TrapKey::kF10);
  rig.events.Poll();
  rig.events.Arm(TrapKey::kF2);
  rig.events.Arm(TrapKey::kF10);
  rig.events.StopHolding(TrapKey::kF2);
  rig.events.Poll();
  EXPECT_THAT(rig.trace, ElementsAre("F10 in", "F10 out"));

  rig.trace.clear();
  rig.keyboard.PressAt(1s, kF2);
  rig.keyboard.PressAt(2s, kF2);  // while the first runs
  rig.clock.AdvanceTo(1s);
  rig.events.Poll();
  rig.clock.AdvanceTo(10s);
  rig.events.Poll();
  EXPECT_THAT(rig.trace, ElementsAre("F2 in", "F2 out"));
  EXPECT_FALSE(rig.events.HasQueuedKeys());
}

}  // namespace
}  // namespace quarrigan
