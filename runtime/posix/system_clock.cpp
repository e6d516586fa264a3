// The real clock: steady time for deadlines, local time for the texts.
#include "runtime/posix/system_clock.h"

#include <time.h>

#include <cstdio>

namespace quarrigan {

namespace {

// The local calendar now; all fields zero if the time cannot be broken down.
tm LocalNow() {
  const time_t now = time(nullptr);
  tm local{};
  if (localtime_r(&now, &local) == nullptr) local = tm{};
  return local;
}

}  // namespace

Millis SystemClock::Now() const {
  return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now().time_since_epoch());
}

std::string SystemClock::DateText() const {
  const tm local = LocalNow();
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900);
  return text;
}

std::string SystemClock::TimeText() const {
  const tm local = LocalNow();
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

}  // namespace quarrigan
