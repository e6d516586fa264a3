// Taking in what a non-blocking descriptor holds, up to a bound, once a wait has said it holds
// something.
#pragma once

#include <cstddef>
#include <string>

namespace quarrigan {

enum class ReadEnd {
  kEmptied,   // a short read, or nothing more to read now
  kLimit,     // the bound was reached: more may be waiting
  kZeroRead,  // a read gave no bytes: end of file, or, on a raw terminal, nothing there
  kFailed,
};

struct ReadResult {
  ReadEnd end;
  int errnoValue = 0;  // for kFailed
};

// The most one read() asks for, wherever the door reads a descriptor: the line, a file, the
// rest of a connection being ended.
inline constexpr std::size_t kReadChunk = 4096;

// What one look at the caller's line takes in at most: a caller who sends faster than the door
// reads is held back by the kernel, not gathered in the door.
inline constexpr std::size_t kInputLookLimit = 4096;

// Appends to into until a read comes back short, would block, gives no bytes or fails, or
// limit bytes have been taken; an interrupted read is made again. What the bound leaves stays
// in the kernel, whose buffers then hold back a sender who is faster than the reader.
ReadResult ReadAvailable(int fd, std::string& into, std::size_t limit);

}  // namespace quarrigan
