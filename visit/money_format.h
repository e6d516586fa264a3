// Dollar amounts as the caller sees them: a dollar sign and digits in groups of three.
#pragma once

#include <string>
#include <string_view>

namespace quarrigan {

// "$" and the digits of an amount text (leading blanks ignored) with thousands commas;
// amounts of nine or more characters give the empty text.
std::string FormatMoney(std::string_view moneyText);

}  // namespace quarrigan
