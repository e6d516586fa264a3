// Dollar amounts as the caller sees them: a dollar sign and digits in groups of three.
#include "visit/money_format.h"

#include "runtime/text.h"

namespace quarrigan {

std::string FormatMoney(std::string_view moneyText) {
  const std::string s = TrimLeft(moneyText);
  const std::string dollar = "$";
  switch (s.size()) {
    case 0:
    case 1:
    case 2:
    case 3:
      return dollar + s;
    case 4:
      return dollar + Left(s, 1) + "," + Right(s, 3);
    case 5:
      return dollar + Left(s, 2) + "," + Right(s, 3);
    case 6:
      return dollar + Left(s, 3) + "," + Right(s, 3);
    case 7:
      return dollar + Left(s, 1) + "," + Mid(s, 2, 3) + "," + Right(s, 3);
    case 8:
      return dollar + Left(s, 2) + "," + Mid(s, 3, 3) + "," + Right(s, 3);
    default:
      // Nine digits and more have no room: nothing is shown where the amount would stand.
      return {};
  }
}

}  // namespace quarrigan
