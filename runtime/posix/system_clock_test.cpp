// The real clock's texts have the door's fixed shapes.
#include "runtime/posix/system_clock.h"

#include <gtest/gtest.h>

#include <cctype>

namespace quarrigan {
namespace {

// Digits everywhere but at the separator positions, which hold the separator.
bool HasShape(const std::string& text, const std::string& shape) {
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const bool wantDigit = shape[i] == '9';
    if (wantDigit != (std::isdigit(static_cast<unsigned char>(text[i])) != 0)) return false;
    if (!wantDigit && text[i] != shape[i]) return false;
  }
  return true;
}

TEST(SystemClock, TextsHaveTheirShapes) {
  SystemClock clock;
  const std::string date = clock.DateText();
  const std::string time = clock.TimeText();
  EXPECT_TRUE(HasShape(date, "99-99-9999")) << date;
  EXPECT_TRUE(HasShape(time, "99:99:99")) << time;
  const int month = std::stoi(date.substr(0, 2));
  EXPECT_GE(month, 1);
  EXPECT_LE(month, 12);
  EXPECT_GE(std::stoi(date.substr(6)), 2024);
  EXPECT_LE(std::stoi(time.substr(0, 2)), 23);
}

}  // namespace
}  // namespace quarrigan
