// The terminal's answer to the character set probe, found among the bytes it sends.
#include "runtime/posix/charset_probe.h"

namespace quarrigan {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The digits from `at`, moving `at` past them; nothing when there are none or too many.
std::optional<int> NumberAt(const std::string& bytes, std::size_t& at) {
  const std::size_t start = at;
  int value = 0;
  while (at < bytes.size() && IsDigit(bytes[at])) {
    if (at - start >= 4) return std::nullopt;  // no screen is that large
    value = value * 10 + (bytes[at] - '0');
    ++at;
  }
  if (at == start) return std::nullopt;
  return value;
}

}  // namespace

std::optional<int> TakeCursorReport(std::string& bytes) {
  for (std::size_t escape = bytes.find('\x1b'); escape != std::string::npos;
       escape = bytes.find('\x1b', escape + 1)) {
    std::size_t at = escape + 1;
    if (at >= bytes.size() || bytes[at] != '[') continue;
    ++at;
    if (!NumberAt(bytes, at) || at >= bytes.size() || bytes[at] != ';') continue;
    ++at;
    const std::optional<int> column = NumberAt(bytes, at);
    if (!column || at >= bytes.size() || bytes[at] != 'R') continue;
    bytes.erase(escape, at + 1 - escape);
    return column;
  }
  return std::nullopt;
}

}  // namespace quarrigan
