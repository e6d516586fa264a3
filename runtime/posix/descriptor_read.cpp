// The one read-what-is-there loop of the caller's lines.
#include "runtime/posix/descriptor_read.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace quarrigan {
namespace {

constexpr std::size_t kReadChunk = 1024;

}  // namespace

ReadResult ReadAvailable(int fd, std::string& into) {
  char buffer[kReadChunk];
  for (;;) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count > 0) {
      into.append(buffer, static_cast<std::size_t>(count));
      // A short read has emptied what the descriptor had.
      if (static_cast<std::size_t>(count) < sizeof buffer) return {ReadEnd::kEmptied};
      continue;
    }
    if (count == 0) return {ReadEnd::kZeroRead};
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {ReadEnd::kEmptied};
    return {ReadEnd::kFailed, errno};
  }
}

}  // namespace quarrigan
