// The rank column: one- and two-digit ranks are both four characters wide.
#include "visit/rank_text.h"

#include <gtest/gtest.h>

namespace quarrigan {
namespace {

TEST(RankTextTest, RanksKeepFourCharacters) {
  EXPECT_EQ(RankText(1), " 1. ");
  EXPECT_EQ(RankText(9), " 9. ");
  EXPECT_EQ(RankText(10), "10. ");
  EXPECT_EQ(RankText(50), "50. ");
}

}  // namespace
}  // namespace quarrigan
