// Number texts, rounding, the text helpers and the record reader.
#include "runtime/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "runtime/endings.h"
#include "runtime/error_numbers.h"

namespace quarrigan {
namespace {

constexpr char kCtrlZ = '\x1A';

// Runs the call and gives the error number it failed with, or -1 when it did not fail.
template <typename Call>
int FailureNumber(Call call) {
  try {
    call();
  } catch (const RuntimeFailure& failure) {
    return failure.number;
  }
  return -1;
}

TEST(NumberText, BlankOrMinusThenDigits) {
  const struct {
    std::int64_t value;
    const char* text;
  } cases[] = {
      {100, " 100"},
      {-5, "-5"},
      {0, " 0"},
      {std::numeric_limits<std::int32_t>::max(), " 2147483647"},
      {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumberText(c.value), c.text);
  }
  EXPECT_EQ(NumberText(std::numeric_limits<std::int32_t>::max()).size(), 11u);
  EXPECT_EQ(NumberText(std::numeric_limits<std::int32_t>::min()).size(), 11u);
  EXPECT_EQ(NumberItem(53), " 53 ");
  EXPECT_EQ(NumberItem(-7), "-7 ");
}

TEST(TextNumber, TakesTheNumberInFrontAndStops) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {" 100", 100},
      {"12abc", 12},
      {"", 0},
      {"-5", -5},
      {"1.9", 1.9},
      {"  -.5", -0.5},
      {"+3", 3},
      {"1e5", 1},
      {"abc", 0},
      {"-", 0},
      {".", 0},
      {"- 5", 0},
      {"007", 7},
      {"3.25.7", 3.25},
      {"\t5", 0},
      {" 2147483647", 2147483647.0},
      {"-2147483648", -2147483648.0},
      {"12,5", 12},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextNumber(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(TextNumber, HugeAndTinyTextsDoNotBreakTheConversion) {
  const std::string huge = "9" + std::string(400, '0');
  EXPECT_EQ(TextNumber(huge), std::numeric_limits<double>::infinity());
  EXPECT_EQ(TextNumber("-" + huge), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(TextNumber("0." + std::string(400, '0') + "1"), 0.0);
  EXPECT_EQ(ClampToInt32(RoundHalfEven(TextNumber(huge))),
            std::numeric_limits<std::int32_t>::max());
}

TEST(Rounding, HalvesGoToTheEvenNeighbourAndFloorGoesDown) {
  const struct {
    double value;
    std::int64_t rounded;
    std::int64_t floored;
  } cases[] = {
      {21.5, 22, 21}, {22.5, 22, 22}, {-0.5, 0, -1},  {-1.5, -2, -2}, {0.5, 0, 0},
      {2.4999, 2, 2}, {2.5001, 3, 2}, {-2.6, -3, -3}, {7.0, 7, 7},    {-7.0, -7, -7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
    EXPECT_EQ(Floor(c.value), c.floored) << c.value;
  }
}

TEST(Rounding, SaturatesOutsideTheWholeNumberRange) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  const double infinity = std::numeric_limits<double>::infinity();
  EXPECT_EQ(RoundHalfEven(1e300), kMax);
  EXPECT_EQ(RoundHalfEven(-1e300), kMin);
  EXPECT_EQ(RoundHalfEven(infinity), kMax);
  EXPECT_EQ(Floor(-infinity), kMin);
  EXPECT_EQ(RoundHalfEven(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(Floor(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(Clamp, SaturatesIntoTheNarrowTypes) {
  EXPECT_EQ(ClampToInt16(32767), 32767);
  EXPECT_EQ(ClampToInt16(32768), 32767);
  EXPECT_EQ(ClampToInt16(-32768), -32768);
  EXPECT_EQ(ClampToInt16(-40000), -32768);
  EXPECT_EQ(ClampToInt16(-12), -12);
  EXPECT_EQ(ClampToInt32(2147483648LL), 2147483647);
  EXPECT_EQ(ClampToInt32(-2147483649LL), -2147483647 - 1);
  EXPECT_EQ(ClampToInt32(123456789), 123456789);
}

TEST(TextHelpers, CapitalsChangeOnlyLowerCaseLetters) {
  EXPECT_EQ(Capitals("john doe-99 {`az}"), "JOHN DOE-99 {`AZ}");
  // Bytes above 127 (accented letters, box drawing) stay as they are.
  const std::string cp437 = "\x81\x82\xDB\xE1\xFF";
  EXPECT_EQ(Capitals(cp437), cp437);
  EXPECT_EQ(Capitals(""), "");
}

TEST(TextHelpers, TrimLeftRemovesOnlyLeadingBlanks) {
  EXPECT_EQ(TrimLeft("   local  "), "local  ");
  EXPECT_EQ(TrimLeft("\tx"), "\tx");
  EXPECT_EQ(TrimLeft("    "), "");
  EXPECT_EQ(TrimLeft(""), "");
}

TEST(TextHelpers, TrimBlanksRemovesBlanksAtBothEndsOnly) {
  EXPECT_EQ(TrimBlanks("  COM1 : x  "), "COM1 : x");
  EXPECT_EQ(TrimBlanks("\tx\t"), "\tx\t");
  EXPECT_EQ(TrimBlanks("    "), "");
  EXPECT_EQ(TrimBlanks(""), "");
}

TEST(TextHelpers, CleanCallerNameDropsControlCodesAndQuotes) {
  EXPECT_EQ(CleanCallerName("Bob\x01\x1b[2J\x7f Smith\"\r\n"), "Bob[2J Smith'");
  // Blanks and the bytes above 127 are the name's own.
  EXPECT_EQ(CleanCallerName(" J\x81rgen \xDB"), " J\x81rgen \xDB");
  EXPECT_EQ(CleanCallerName("\t\x1b"), "");
}

TEST(TextHelpers, SubstringsGiveWhatThereIs) {
  EXPECT_EQ(Left("12-22-2026", 2), "12");
  EXPECT_EQ(Left("abc", 10), "abc");
  EXPECT_EQ(Left("abc", 0), "");
  EXPECT_EQ(Right("12-22-2026", 4), "2026");
  EXPECT_EQ(Right("abc", 10), "abc");
  EXPECT_EQ(Right("abc", 0), "");
  EXPECT_EQ(Mid("12-22-2026", 4, 2), "22");
  EXPECT_EQ(Mid("abc", 1, 1), "a");
  EXPECT_EQ(Mid("abc", 2, 10), "bc");
  EXPECT_EQ(Mid("abc", 3, std::string::npos), "c");
  EXPECT_EQ(Mid("abc", 4, 1), "");
  EXPECT_EQ(Mid("abc", 100, 1), "");
}

TEST(TextHelpers, AlignedFieldsAreCutOrPaddedToTheirWidth) {
  struct Case {
    std::string text;
    std::size_t width;
    std::string left, right;
  };
  const std::vector<Case> cases = {
      {"abc", 5, "abc  ", "  abc"},
      {"abcdefg", 5, "abcde", "abcde"},  // cut on the right either way
      {"abcde", 5, "abcde", "abcde"},
      {"", 3, "   ", "   "},
      {"abc", 0, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LeftAligned(c.text, c.width), c.left) << c.text << " in " << c.width;
    EXPECT_EQ(RightAligned(c.text, c.width), c.right) << c.text << " in " << c.width;
  }
}

TEST(RecordLine, QuotesEachFieldAndEndsWithCrLf) {
  EXPECT_EQ(RecordLine({"JOHN DOE", "12-22-2026", " 100"}),
            "\"JOHN DOE\",\"12-22-2026\",\" 100\"\r\n");
  EXPECT_EQ(RecordLine({"IN: 14:30"}), "\"IN: 14:30\"\r\n");
}

TEST(TextReader, RecordsReadBackUnchanged) {
  const std::vector<std::vector<std::string>> records = {
      {"JOHN DOE", "12-22-2026", " 100"},
      {"", "", ""},
      {"  two blanks", "12-01-2026", "-2147483648"},
  };
  std::string contents;
  for (const auto& record : records) contents += RecordLine(record);
  TextReader reader(contents);
  for (const auto& record : records) {
    ASSERT_FALSE(reader.AtEnd());
    for (const std::string& field : record) EXPECT_EQ(reader.ReadItem(), field);
  }
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(FailureNumber([&] { reader.ReadItem(); }), kErrorInputPastEnd);
}

TEST(TextReader, ItemRules) {
  // Each case reads items until the end of the contents.
  const struct {
    const char* contents;
    std::vector<std::string> items;
  } cases[] = {
      // A short line: the third item is read from the next line.
      {"\"a\",\"b\"\r\n\"c\"\r\n", {"a", "b", "c"}},
      // Blanks before an item are skipped, trailing blanks of an unquoted item kept.
      {"  one  ,   \"two\"", {"one  ", "two"}},
      // After the closing quote, everything up to the comma is skipped.
      {"\"a\"junk,\"b\" \r\n", {"a", "b"}},
      // A quoted item runs to the next quote, across line ends, or to the end of the file.
      {"\"open\r\nnext\",x\r\n", {"open\r\nnext", "x"}},
      {"\"open\r\nnext", {"open\r\nnext"}},
      // Lone LF and lone CR end items as well as CR LF.
      {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
      // Empty items between commas and before a line end.
      {",,\r\n", {"", "", ""}},
      // A comma inside quotes is part of the item.
      {"\"x,y\",z", {"x,y", "z"}},
  };
  for (const auto& c : cases) {
    TextReader reader(c.contents);
    std::vector<std::string> items;
    while (!reader.AtEnd()) items.push_back(reader.ReadItem());
    EXPECT_EQ(items, c.items) << c.contents;
  }
}

TEST(TextReader, LineRules) {
  const struct {
    std::string contents;
    std::vector<std::string> lines;
  } cases[] = {
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo\n", {"one", "two"}},
      {"one\rtwo", {"one", "two"}},
      // An empty line in the middle is a line; CR CR is two line ends.
      {"one\r\n\r\ntwo", {"one", "", "two"}},
      {"a\r\rb", {"a", "", "b"}},
      // LF CR: the LF ends the first line, the CR an empty one.
      {"a\n\rb", {"a", "", "b"}},
      // Ctrl-Z ends the file, even in the middle of a line.
      {std::string("one\r\ntw") + kCtrlZ + "o\r\nthree\r\n", {"one", "tw"}},
      {std::string("one\r\n") + kCtrlZ, {"one"}},
      // Quotes and commas mean nothing to a line.
      {"\"a\",b\r\n", {"\"a\",b"}},
  };
  for (const auto& c : cases) {
    TextReader reader(c.contents);
    std::vector<std::string> lines;
    while (!reader.AtEnd()) lines.push_back(reader.ReadLine());
    EXPECT_EQ(lines, c.lines) << c.contents;
    EXPECT_EQ(FailureNumber([&] { reader.ReadLine(); }), kErrorInputPastEnd);
  }
}

TEST(TextReader, EndOfContents) {
  EXPECT_TRUE(TextReader("").AtEnd());
  EXPECT_TRUE(TextReader(std::string(1, kCtrlZ) + "data").AtEnd());
  EXPECT_EQ(FailureNumber([] { TextReader("").ReadLine(); }), kErrorInputPastEnd);
  EXPECT_EQ(FailureNumber([] { TextReader("").ReadItem(); }), kErrorInputPastEnd);
  // Blanks alone hold no item.
  EXPECT_EQ(FailureNumber([] { TextReader("   ").ReadItem(); }), kErrorInputPastEnd);
  // A file that ends with a comma has no further item after it.
  TextReader reader("a,");
  EXPECT_EQ(reader.ReadItem(), "a");
  EXPECT_TRUE(reader.AtEnd());
}

TEST(TextReader, SurvivesBinaryAndLongLines) {
  std::string binary;
  for (int round = 0; round < 4; ++round) {
    for (int code = 0; code < 256; ++code) {
      if (code != kCtrlZ) binary += static_cast<char>(code);
    }
  }
  TextReader lines(binary);
  std::size_t taken = 0;
  while (!lines.AtEnd()) taken += lines.ReadLine().size();
  // Every byte but the line ends comes back.
  std::size_t lineEnds = 0;
  for (char c : binary) lineEnds += (c == kCr || c == kLf) ? 1 : 0;
  EXPECT_EQ(taken, binary.size() - lineEnds);

  TextReader items(binary);
  while (!items.AtEnd()) items.ReadItem();
  EXPECT_TRUE(items.AtEnd());

  const std::string longLine(1 << 20, 'x');
  TextReader longReader(longLine);
  EXPECT_EQ(longReader.ReadLine(), longLine);
  EXPECT_TRUE(longReader.AtEnd());
}

}  // namespace
}  // namespace quarrigan
