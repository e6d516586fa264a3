// The cursor position report among the bytes a terminal sends back.
#include "runtime/posix/charset_probe.h"

#include <gtest/gtest.h>

namespace quarrigan {
namespace {

TEST(CharsetProbe, TakesTheReportOutAndLeavesTheKeysAround) {
  const struct {
    std::string received;
    std::optional<int> column;
    std::string left;
  } cases[] = {
      {"\x1b[5;2R", 2, ""},
      {"\x1b[24;3R", 3, ""},
      {"ab\x1b[1;2Rcd", 2, "abcd"},
      // An arrow key in front is the caller's, and stays.
      {"\x1b[A\x1b[7;3R", 3, "\x1b[A"},
      // Cut short: the rest comes with the next read.
      {"\x1b[5;2", std::nullopt, "\x1b[5;2"},
      {"\x1b[5R", std::nullopt, "\x1b[5R"},
      {"\x1b[;2R", std::nullopt, "\x1b[;2R"},
      {"\x1b[123456;2R", std::nullopt, "\x1b[123456;2R"},
      {"plain keys\r", std::nullopt, "plain keys\r"},
      {"", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    std::string bytes = c.received;
    EXPECT_EQ(TakeCursorReport(bytes), c.column) << c.received;
    EXPECT_EQ(bytes, c.left) << c.received;
  }
}

}  // namespace
}  // namespace quarrigan
