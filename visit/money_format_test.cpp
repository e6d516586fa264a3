// Dollar amounts: thousands commas by the length of the amount text.
#include "visit/money_format.h"

#include <gtest/gtest.h>

#include <string>

namespace quarrigan {
namespace {

TEST(MoneyFormatTest, GroupsDigitsByTheLengthOfTheTrimmedText) {
  struct Case {
    std::string moneyText;
    std::string dollarText;
  };
  const Case cases[] = {
      {"", "$"},  // no champion yet: the dollar sign alone
      {" 0", "$0"},
      {" 5", "$5"},
      {" 100", "$100"},
      {" 1000", "$1,000"},
      {" 25000", "$25,000"},
      {" 100000", "$100,000"},
      {" 1500000", "$1,500,000"},
      {" 12345678", "$12,345,678"},
      {" 99999999", "$99,999,999"},  // the largest that is shown, 11 characters
      {" 100000000", ""},            // nine digits: nothing
      {" 2147483647", ""},
      {"1234", "$1,234"},  // no leading blank
      {"          1234567", "$1,234,567"},
      {"   ", "$"},  // blanks alone trim to nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatMoney(c.moneyText), c.dollarText) << '"' << c.moneyText << '"';
  }
}

}  // namespace
}  // namespace quarrigan
