// Simulated time for tests.
#include "testing/manual_clock.h"

#include <cstdio>

namespace quarrigan {

namespace {

using std::chrono::days;
using std::chrono::sys_seconds;

}  // namespace

// The calendar moment is fixed once as whole seconds; the time that passes is kept apart in now_,
// which starts at 0.
ManualClock::ManualClock(int year, int month, int day, int hour, int minute, int second)
    : start_(std::chrono::sys_days{std::chrono::year{year} /
                                   std::chrono::month{static_cast<unsigned>(month)} /
                                   std::chrono::day{static_cast<unsigned>(day)}} +
             std::chrono::hours{hour} + std::chrono::minutes{minute} +
             std::chrono::seconds{second}) {}

sys_seconds ManualClock::CalendarNow() const {
  // Rounds down to whole seconds: after 1,999 ms the calendar has moved by one second.
  return start_ + std::chrono::floor<std::chrono::seconds>(now_);
}

std::string ManualClock::DateText() const {
  // A calendar date can only be made from whole days, so the time of day is cut off first.
  const std::chrono::year_month_day date{std::chrono::floor<days>(CalendarNow())};
  char text[16];
  std::snprintf(text, sizeof text, "%02u-%02u-%04d", static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(date.year()));
  return text;
}

std::string ManualClock::TimeText() const {
  const sys_seconds moment = CalendarNow();
  // Taking away midnight leaves the time within the day. Without it the hours would be counted
  // from 1970 instead of running from 0 to 23.
  const std::chrono::hh_mm_ss time{moment - std::chrono::floor<days>(moment)};
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
  return text;
}

}  // namespace quarrigan
