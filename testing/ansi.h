// The colour texts a colour caller receives, for readable expectations in tests.
#pragma once

#include <string>

namespace quarrigan::ansi {

inline const std::string kBlue = "\x1b[1;34;40m";
inline const std::string kGreen = "\x1b[1;32;40m";
inline const std::string kCyan = "\x1b[1;36;40m";
inline const std::string kRed = "\x1b[1;31;40m";
inline const std::string kMagenta = "\x1b[1;35;40m";
inline const std::string kYellow = "\x1b[1;33;40m";
inline const std::string kWhite = "\x1b[1;37;40m";
inline const std::string kClear = "\x1b[2J\x1b[H";

}  // namespace quarrigan::ansi
