// How much the door takes in from the files it reads, so that a broken or hostile file (a name
// of megabytes, /dev/zero named as the drop file) costs a bounded amount of memory and time.
// Every bound is well above what any board or sysop writes.
#pragma once

#include <cstddef>

namespace quarrigan {

// Files are read up to these sizes; a larger file is a failure naming it.
inline constexpr std::size_t kDropFileLimit = 64 * 1024;      // 52 short lines at most
inline constexpr std::size_t kConfigFileLimit = 64 * 1024;    // eight lines
inline constexpr std::size_t kScoreFileLimit = 64 * 1024;     // 51 records of bounded fields
inline constexpr std::size_t kInstructionsLimit = 64 * 1024;  // a few screens of text
inline constexpr std::size_t kBoardPortsLimit = 64 * 1024;    // a short line per board
inline constexpr std::size_t kStampFileLimit = 1024;          // one number

// Fields are cut to these lengths where they enter, after their control bytes are dropped.
// Boards keep a caller's name and handle to 30 or 36 characters.
inline constexpr std::size_t kNameLength = 40;
// The location, shown on the sysop's record screen beside its label.
inline constexpr std::size_t kLocationLength = 40;
// Every other field of a drop file: numbers, dates, times, codes, a phone number, a password.
inline constexpr std::size_t kShortFieldLength = 20;

}  // namespace quarrigan
