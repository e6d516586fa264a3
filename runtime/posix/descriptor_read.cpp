// The one read-what-is-there loop of the caller's lines.
#include "runtime/posix/descriptor_read.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

namespace quarrigan {

ReadResult ReadAvailable(int fd, std::string& into, std::size_t limit) {
  char buffer[kReadChunk];
  for (std::size_t taken = 0;;) {
    if (taken == limit) return {ReadEnd::kLimit};
    const std::size_t asked = std::min(sizeof buffer, limit - taken);
    const ssize_t count = read(fd, buffer, asked);
    if (count > 0) {
      into.append(buffer, static_cast<std::size_t>(count));
      taken += static_cast<std::size_t>(count);
      // A short read has emptied what the descriptor had.
      if (static_cast<std::size_t>(count) < asked) return {ReadEnd::kEmptied};
      continue;
    }
    if (count == 0) return {ReadEnd::kZeroRead};
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {ReadEnd::kEmptied};
    return {ReadEnd::kFailed, errno};
  }
}

}  // namespace quarrigan
