// The simulated clock: its calendar moves with its monotonic time.
#include "testing/manual_clock.h"

#include <gtest/gtest.h>

namespace quarrigan {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

TEST(ManualClock, TextsAreZeroPadded) {
  ManualClock clock(2026, 1, 2, 3, 4, 5);
  EXPECT_EQ(clock.DateText(), "01-02-2026");
  EXPECT_EQ(clock.TimeText(), "03:04:05");
  EXPECT_EQ(clock.Now(), Millis{0});

  // A year below 1000 shows that the year is padded to four digits as well.
  ManualClock early(987, 3, 9, 0, 0, 0);
  EXPECT_EQ(early.DateText(), "03-09-0987");
  EXPECT_EQ(early.TimeText(), "00:00:00");
}

TEST(ManualClock, AdvanceRollsOverDayMonthAndYear) {
  // The two February cases differ only in the year: 2024 has a 29th, 2026 goes straight to March.
  const struct {
    int year, month, day, hour, minute, second;
    Millis by;
    const char* date;
    const char* time;
  } cases[] = {
      {2026, 12, 31, 23, 59, 0, seconds{60}, "01-01-2027", "00:00:00"},
      {2026, 11, 30, 23, 59, 59, seconds{1}, "12-01-2026", "00:00:00"},
      {2024, 2, 28, 12, 0, 0, hours{24}, "02-29-2024", "12:00:00"},
      {2026, 2, 28, 12, 0, 0, hours{24}, "03-01-2026", "12:00:00"},
      {2026, 12, 22, 14, 30, 0, minutes{45}, "12-22-2026", "15:15:00"},
      // Parts of a second do not show until the whole second has passed.
      {2026, 12, 22, 23, 59, 59, Millis{999}, "12-22-2026", "23:59:59"},
  };
  // Each case starts a clock of its own, so no advance carries over into the next.
  for (const auto& c : cases) {
    ManualClock clock(c.year, c.month, c.day, c.hour, c.minute, c.second);
    clock.Advance(c.by);
    EXPECT_EQ(clock.DateText(), c.date) << c.date;
    EXPECT_EQ(clock.TimeText(), c.time) << c.time;
    // The monotonic time keeps the milliseconds that the calendar texts drop: the last case must
    // give 999 here although its time text has not moved.
    EXPECT_EQ(clock.Now(), c.by);
  }
}

TEST(ManualClock, AdvanceToNeverGoesBack) {
  ManualClock clock(2026, 12, 31, 23, 59, 0);
  // The target is counted from the clock's start, not from the calendar: 23:59:00 plus 90 seconds
  // is 00:00:30 on the next day.
  clock.AdvanceTo(seconds{90});
  EXPECT_EQ(clock.Now(), seconds{90});
  EXPECT_EQ(clock.TimeText(), "00:00:30");
  // A target already passed is ignored, so the clock stays at 90 seconds and the date stays in the
  // new year.
  clock.AdvanceTo(seconds{30});
  EXPECT_EQ(clock.Now(), seconds{90});
  EXPECT_EQ(clock.DateText(), "01-01-2027");
}

}  // namespace
}  // namespace quarrigan
