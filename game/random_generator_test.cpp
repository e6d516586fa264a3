// The random generator: seeding by hand-worked values, the lagged indices, the output range.
#include "game/random_generator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/golden_coins.h"

namespace quarrigan {
namespace {

// The 18 characters follow the 14 of the prefix, so they fill slots 15 to 32, and blanks fill 33
// to 97. Every code in that text is below 123, which keeps the filled table under 1,000,000,000.
constexpr std::string_view kDoorSeed = "06-15-202413:45:07";  // date and time, as start-up passes

// The first values of a few seeds, worked out once from the generator's written definition,
// apart from this code.
TEST(RandomGeneratorTest, FirstValuesOfKnownSeeds) {
  struct Case {
    std::string_view seed;
    std::vector<std::int32_t> values;
  };
  const std::vector<Case> cases = {
      {"12-22-202614:30:00", {478340454, 990894573, 353534604, 355553061, 607427257, 890333087}},
      {kDoorSeed, {370454557, 248846021, 218521159, 827773503, 757412068, 593390170}},
      {"01-01-198000:00:00", {555026530, 208019740, 558974745, 885241914, 611518429, 357527666}},
      {"", {354399801, 806227034, 34448650, 782802508, 59070209, 526899547}},
  };
  for (const Case& c : cases) {
    RandomState state;
    SeedRandom(state, c.seed);
    std::vector<std::int32_t> values;
    // One state runs through the whole list, since each output picks the shuffle slot of the next
    // one.
    for (std::size_t i = 0; i < c.values.size(); ++i) values.push_back(NextRandom(state));
    EXPECT_EQ(values, c.values) << "seed \"" << c.seed << "\"";
  }
}

// A coin is the last of five draws of 0 or 1: the tests that play whole turns rely on these.
TEST(RandomGeneratorTest, CoinsOfTheFakeBoardsDayAreTheGoldenOnes) {
  RandomState state;
  SeedRandom(state, "12-22-202614:30:00");
  std::string coins;
  for (std::size_t coin = 0; coin < kCoinsOfTheDay.size(); ++coin) {
    std::int16_t draw = 0;
    // Only the fifth draw is kept, but the first four must be made as well: they advance the same
    // state, so another count of draws would shift the coins that follow.
    for (int i = 0; i < 5; ++i) draw = RandomRange(state, 0, 1);
    coins += draw == 0 ? 'H' : 'T';
  }
  EXPECT_EQ(coins, kCoinsOfTheDay);
}

// The node's number follows the clock text; node 1 and a node that is no number add nothing.
TEST(RandomGeneratorTest, VisitSeedTextCarriesTheNodeOtherThanOne) {
  const std::string clock = "12-22-202614:30:00";
  // Outer blanks and leading zeros are dropped first, so " 01 " counts as node 1, while "000"
  // becomes "0", which is not 1 and is appended. A single character that is no digit, such as the
  // inner blank of "1 2", leaves the clock text alone.
  const struct {
    std::string_view node;
    std::string seedText;
  } cases[] = {
      {"", clock},          {"1", clock},          {" 01 ", clock},    {"2", clock + "2"},
      {"002", clock + "2"}, {" 17", clock + "17"}, {"0", clock + "0"}, {"000", clock + "0"},
      {"A", clock},         {"2a", clock},         {"-2", clock},      {"1 2", clock},
  };
  for (const auto& c : cases) EXPECT_EQ(VisitSeedText(clock, c.node), c.seedText) << c.node;
}

TEST(RandomGeneratorTest, SeedTableHoldsPrefixSeedAndBlanksBeforeMixing) {
  RandomState state;
  // Only the fill runs here, because the mixing of SeedRandom would overwrite these products. Slot
  // i holds the code of character i - 1 of the working text, since the slots count from 1.
  FillSeedTable(state, kDoorSeed);
  EXPECT_EQ(state.table[1], 588364621);   // 'H' 72 * 8171717 + 997 * 1
  EXPECT_EQ(state.table[5], 261499929);   // the blank after "Hoku": 32 * 8171717 + 997 * 5
  EXPECT_EQ(state.table[14], 898902828);  // 'n' 110 * 8171717 + 997 * 14, the prefix's last
  EXPECT_EQ(state.table[15], 392257371);  // '0', the seed's first: 48 * 8171717 + 997 * 15
  EXPECT_EQ(state.table[97], 261591653);  // padding blank: 32 * 8171717 + 997 * 97
}

TEST(RandomGeneratorTest, SeedTextIsCutAtNinetySevenCharactersAndCodesAreUnsigned) {
  RandomState longSeed;
  // The prefix's 14 characters and these 100 make 114; the cut at 97 keeps 83 of the seed and no
  // padding.
  FillSeedTable(longSeed, std::string(100, 'Z'));
  EXPECT_EQ(longSeed.table[97], 735551239);  // 'Z' 90 * 8171717 + 997 * 97, seed character 83

  RandomState highCode;
  FillSeedTable(highCode, "\xFF");
  // The product of the highest code still fits in 32 bits. Read as a signed char the code would be
  // -1, and the slot would hold -8156762.
  EXPECT_EQ(highCode.table[15], 2083802790);  // 255 * 8171717 + 997 * 15, not a negative code

  RandomState empty;
  RandomState blanks;
  FillSeedTable(empty, "");
  FillSeedTable(blanks, std::string(83, ' '));
  // The prefix and 83 blanks fill the 97 slots exactly, so blanks given as seed and blanks added
  // as padding cannot be told apart.
  EXPECT_EQ(empty.table, blanks.table);
}

// The mixing of the seeding, stated as k = i - 85 (or i + 12 when i is 85 or below).
std::array<std::int32_t, 98> MixedByHand(std::array<std::int32_t, 98> table) {
  // The 997 passes are ten rounds of 97 and 27 more, so slots 97 down to 71 are changed eleven
  // times and the others ten. A later pass reads slots that earlier ones changed, so the order of
  // the walk is part of the result.
  int i = 97;
  for (int pass = 0; pass < 997; ++pass) {
    // The partner starts at 12 and steps down with i: 86 pairs with 1, then 85 with 97, where the
    // partner wraps.
    const int k = i <= 85 ? i + 12 : i - 85;
    std::int32_t value = table[i] - table[k];
    // One addition is enough while both operands lie in 0 to 999,999,999, as the lowest difference
    // is then -999,999,999.
    if (value < 0) value += 1000000000;
    table[i] = value;
    i = i == 1 ? 97 : i - 1;
  }
  return table;
}

TEST(RandomGeneratorTest, SeedingMixesTheFilledTableAndSetsTheIndices) {
  for (const std::string_view seed :
       {kDoorSeed, std::string_view{}, std::string_view{"12-31-199923:59:59"}}) {
    SCOPED_TRACE(seed);
    // The unmixed table comes from a state of its own, so the expected table does not depend on
    // the mixing loop under test.
    RandomState filled;
    FillSeedTable(filled, seed);
    RandomState seeded;
    SeedRandom(seeded, seed);
    EXPECT_EQ(seeded.table, MixedByHand(filled.table));
    EXPECT_EQ(seeded.targetIndex, 55);
    EXPECT_EQ(seeded.sourceIndex, 24);
    EXPECT_EQ(seeded.lastOutput, 77);
  }
}

TEST(RandomGeneratorTest, FirstCallsReturnOlderShuffleSlotsAndStoreTheNewDifference) {
  RandomState state;
  SeedRandom(state, kDoorSeed);
  // NextRandom overwrites two slots on each call, so the expected values are taken from a copy
  // made before the first one.
  const RandomState seeded = state;

  std::int32_t difference = seeded.table[55] - seeded.table[24];
  if (difference < 0) difference += 1000000000;

  // 77 % 42 is 35, and 56 + 35 gives slot 91. The old content of that slot is returned, and the
  // new difference takes its place.
  EXPECT_EQ(NextRandom(state), seeded.table[91]);  // 56 + 77 mod 42
  EXPECT_EQ(state.lastOutput, seeded.table[91]);
  EXPECT_EQ(state.table[55], difference);
  EXPECT_EQ(state.table[91], difference);
  EXPECT_EQ(state.targetIndex, 54);
  EXPECT_EQ(state.sourceIndex, 23);

  const int secondSlot = 56 + seeded.table[91] % 42;
  // The second call may pick slot 91 again, which by now holds the first call's difference instead
  // of its seeded value.
  const std::int32_t expected = secondSlot == 91 ? difference : seeded.table[secondSlot];
  EXPECT_EQ(NextRandom(state), expected);
}

TEST(RandomGeneratorTest, IndicesWrapAndComeBackAfterFiftyFiveCalls) {
  RandomState state;
  SeedRandom(state, kDoorSeed);
  for (int call = 1; call <= 55; ++call) {
    NextRandom(state);
    // The target is always 31 slots past the source, around the ring of 55.
    EXPECT_EQ((state.targetIndex - state.sourceIndex + 55) % 55, 31) << "call " << call;
    // The source starts at 24, reaches 1 after 23 calls and wraps to 55 on the next, while the
    // target has gone from 55 to 31.
    if (call == 24) {
      EXPECT_EQ(state.targetIndex, 31);
      EXPECT_EQ(state.sourceIndex, 55);
    }
  }
  EXPECT_EQ(state.targetIndex, 55);
  EXPECT_EQ(state.sourceIndex, 24);
}

TEST(RandomGeneratorTest, DateAndTimeSeedsKeepEveryValueInRange) {
  for (const std::string_view seed :
       {kDoorSeed, std::string_view{"01-01-198000:00:00"}, std::string_view{"12-31-209923:59:59"},
        std::string_view{"02-29-202412:30:45"}}) {
    SCOPED_TRACE(seed);
    RandomState state;
    SeedRandom(state, seed);
    for (int slot = 1; slot <= 97; ++slot) {
      ASSERT_GE(state.table[slot], 0);
      ASSERT_LE(state.table[slot], 999999999);
    }
    for (int call = 0; call < 100000; ++call) {
      const std::int32_t value = NextRandom(state);
      ASSERT_GE(value, 0) << "call " << call;
      ASSERT_LE(value, 999999999) << "call " << call;
    }
    // The table is checked again because the calls write their differences into it: a value out of
    // range could wait in a shuffle slot without having been returned yet.
    for (int slot = 1; slot <= 97; ++slot) {
      ASSERT_GE(state.table[slot], 0);
      ASSERT_LE(state.table[slot], 999999999);
    }
  }
}

TEST(RandomGeneratorTest, SameSeedGivesSameSequenceAndAnotherSeedDiffers) {
  RandomState first;
  RandomState second;
  RandomState other;
  SeedRandom(first, kDoorSeed);
  SeedRandom(second, kDoorSeed);
  // This seed is one second later: a single character differs, and so before the mixing only slot
  // 32 does.
  SeedRandom(other, "06-15-202413:45:08");
  std::vector<std::int32_t> a, b, c;
  for (int call = 0; call < 200; ++call) {
    a.push_back(NextRandom(first));
    b.push_back(NextRandom(second));
    c.push_back(NextRandom(other));
  }
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

TEST(RandomGeneratorTest, RangeIsTheRemainderOfTheNextValuePlusLow) {
  struct Range {
    std::int16_t low;
    std::int16_t high;
  };
  for (const Range range : {Range{0, 1}, Range{1, 6}, Range{-5, 5}, Range{7, 7}}) {
    SCOPED_TRACE(::testing::Message() << range.low << ".." << range.high);
    RandomState state;
    SeedRandom(state, kDoorSeed);
    std::vector<int> seen(range.high - range.low + 1, 0);
    for (int call = 0; call < 2000; ++call) {
      // RandomRange must use exactly one draw. The copy shows that draw in advance without moving
      // the state under test.
      RandomState peek = state;
      const std::int32_t next = NextRandom(peek);
      const std::int16_t value = RandomRange(state, range.low, range.high);
      // For -5 to 5 the span is 11, so remainders 0 to 10 become -5 to 5. For 7 to 7 the span is 1
      // and the value is always 7, though a draw is still used.
      ASSERT_EQ(value, next % (range.high - range.low + 1) + range.low);
      ASSERT_GE(value, range.low);
      ASSERT_LE(value, range.high);
      ++seen[value - range.low];
    }
    for (const int count : seen) EXPECT_GT(count, 0);
  }
}

TEST(RandomGeneratorTest, CoinIsTheParityOfTheNextValue) {
  RandomState state;
  SeedRandom(state, kDoorSeed);
  // Both states start equal and each advances by one draw per round, so they stay in step.
  RandomState values = state;
  for (int call = 0; call < 1000; ++call) {
    const std::int16_t coin = RandomRange(state, 0, 1);
    ASSERT_EQ(coin, NextRandom(values) % 2);
  }
}

}  // namespace
}  // namespace quarrigan
