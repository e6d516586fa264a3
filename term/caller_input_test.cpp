// The caller's bytes as the editor and the chat take them from the line.
#include "term/caller_input.h"

#include <gtest/gtest.h>

#include "testing/fake_line.h"
#include "testing/manual_clock.h"

namespace quarrigan {
namespace {

using namespace std::chrono_literals;

// What arrives while bytes of the last read are still waiting stays on the line until they
// have all been taken, so that the door never holds more than one read's worth.
TEST(CallerInput, ReadsTheLineAgainOnlyOnceAllOfTheLastReadIsTaken) {
  ManualClock clock(2026, 12, 22, 14, 30, 0);
  FakeLine line(clock);
  line.Open("COM1:2400");
  CallerInput input;
  EXPECT_FALSE(input.Waiting(line));

  line.TypeAt(0ms, "ab");
  ASSERT_TRUE(input.Waiting(line));
  EXPECT_EQ(input.Take(), 'a');
  line.TypeAt(0ms, "c");
  ASSERT_TRUE(input.Waiting(line));
  EXPECT_TRUE(line.HasDueInput()) << "read again before the last read was taken";
  EXPECT_EQ(input.Take(), 'b');

  ASSERT_TRUE(input.Waiting(line));
  EXPECT_FALSE(line.HasDueInput());
  EXPECT_EQ(input.Take(), 'c');
  EXPECT_FALSE(input.Waiting(line));
}

}  // namespace
}  // namespace quarrigan
