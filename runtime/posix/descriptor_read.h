// Taking in all that a non-blocking descriptor holds, once a wait has said it holds something.
#pragma once

#include <string>

namespace quarrigan {

enum class ReadEnd {
  kEmptied,   // a short read, or nothing more to read now
  kZeroRead,  // a read gave no bytes: end of file, or, on a raw terminal, nothing there
  kFailed,
};

struct ReadResult {
  ReadEnd end;
  int errnoValue = 0;  // for kFailed
};

// Appends to into until a read comes back short, would block, gives no bytes or fails; an
// interrupted read is made again.
ReadResult ReadAvailable(int fd, std::string& into);

}  // namespace quarrigan
