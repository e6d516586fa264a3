// Key codes as the door sees them: one character, or code 0 and a PC scan code.
#pragma once

#include <string>
#include <string_view>

namespace quarrigan {

inline constexpr char kBackspace = 8;
inline constexpr char kBell = 7;
inline constexpr char kEnter = 13;
inline constexpr char kEscape = 27;
inline constexpr char kCursorLeft = 29;  // console code: one column left, nothing written

// Extended keys: code 0 followed by the scan code.
inline std::string ExtendedKey(unsigned char scanCode) {
  return std::string{'\0', static_cast<char>(scanCode)};
}

inline constexpr unsigned char kScanF1 = 59;
inline constexpr unsigned char kScanF2 = 60;
inline constexpr unsigned char kScanF3 = 61;
inline constexpr unsigned char kScanF4 = 62;
inline constexpr unsigned char kScanF5 = 63;
inline constexpr unsigned char kScanF6 = 64;
inline constexpr unsigned char kScanF7 = 65;
inline constexpr unsigned char kScanF8 = 66;
inline constexpr unsigned char kScanF9 = 67;
inline constexpr unsigned char kScanF10 = 68;
inline constexpr unsigned char kScanF11 = 133;
inline constexpr unsigned char kScanF12 = 134;
inline constexpr unsigned char kScanHome = 71;
inline constexpr unsigned char kScanUp = 72;
inline constexpr unsigned char kScanPageUp = 73;
inline constexpr unsigned char kScanLeft = 75;
inline constexpr unsigned char kScanRight = 77;
inline constexpr unsigned char kScanEnd = 79;
inline constexpr unsigned char kScanDown = 80;
inline constexpr unsigned char kScanPageDown = 81;
inline constexpr unsigned char kScanInsert = 82;
inline constexpr unsigned char kScanDelete = 83;

}  // namespace quarrigan
