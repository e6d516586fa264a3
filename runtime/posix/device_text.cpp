// Splits the device text into the port name, the speed, the framing and the options.
#include "runtime/posix/device_text.h"

#include <charconv>
#include <vector>

#include "runtime/endings.h"
#include "runtime/error_numbers.h"
#include "runtime/text.h"

namespace quarrigan {
namespace {

// Reads a device text by position, not by keyword. ParseDeviceText cuts at the first colon, and
// SplitFields turns the rest into blank-trimmed fields that stand for speed, parity, data bits,
// stop bits and then options. An empty field leaves its setting absent. SplitFields gives at least
// one field even for empty text, so the speed can be read without a size check, while later fields
// need one. Values that cannot be used end in BadText, which throws with the whole device text
// quoted.
std::vector<std::string> SplitFields(std::string_view text) {
  std::vector<std::string> fields;
  for (;;) {
    const std::size_t comma = text.find(',');
    fields.push_back(TrimBlanks(text.substr(0, comma)));
    if (comma == std::string_view::npos) return fields;
    text.remove_prefix(comma + 1);
  }
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

[[noreturn]] void BadText(std::string_view text, const char* what) {
  throw RuntimeFailure{kErrorBadFileName,
                       "serial device text \"" + std::string(text) + "\": " + what};
}

// Whole number made of digits only; anything else is absent.
std::optional<int> Digits(std::string_view text, std::string_view deviceText) {
  if (!AllDigits(text)) return std::nullopt;
  int value = 0;
  // With digits alone let through, the failure left is overflow: 99999999999 does not fit an int
  // and is refused.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size())
    BadText(deviceText, "number too large");
  return value;
}

// An option name such as "CS" may carry a number of milliseconds ("CS1000"), which a door that
// watches its own line has no use for.
bool IsOption(std::string_view field, std::string_view name) {
  const std::string upper = Capitals(field);
  // A field shorter than the name compares unequal here, so the substr() below stays in range.
  // "cs1000" leaves "1000" and matches; "CSX" leaves "X" and does not.
  if (upper.compare(0, name.size(), name) != 0) return false;
  const std::string_view rest = std::string_view(upper).substr(name.size());
  return rest.empty() || AllDigits(rest);
}

}  // namespace

DeviceText ParseDeviceText(std::string_view text) {
  DeviceText result;
  const std::size_t colon = text.find(':');
  result.portName = TrimBlanks(text.substr(0, colon));
  if (colon == std::string_view::npos) return result;

  const std::vector<std::string> fields = SplitFields(text.substr(colon + 1));
  // A speed that is not a number, such as "No", stays absent without an error, unlike the data and
  // stop bits below.
  result.speed = Digits(fields[0], text);

  if (fields.size() > 1 && !fields[1].empty()) {
    const std::string parity = Capitals(fields[1]);
    // The length is tested first, so that "NE" is refused and not taken as 'N'.
    if (parity.size() != 1 || std::string_view("NEOMS").find(parity[0]) == std::string::npos) {
      BadText(text, "parity not N, E, O, M or S");
    }
    result.parity = parity[0];
  }
  if (fields.size() > 2 && !fields[2].empty()) {
    result.dataBits = Digits(fields[2], text);
    // The field is not empty here, so an absent value means text such as "eight"; it must be
    // caught before the value is dereferenced.
    if (!result.dataBits || *result.dataBits < 5 || *result.dataBits > 8) {
      BadText(text, "data bits not 5 to 8");
    }
  }
  if (fields.size() > 3 && !fields[3].empty()) {
    result.stopBits = Digits(fields[3], text);
    if (!result.stopBits || (*result.stopBits != 1 && *result.stopBits != 2)) {
      BadText(text, "stop bits not 1 or 2");
    }
  }
  for (std::size_t i = 4; i < fields.size(); ++i) {
    if (IsOption(fields[i], "CS")) result.hardwareFlowControl = true;
  }
  return result;
}

}  // namespace quarrigan
