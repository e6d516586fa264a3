// Writing all of a text to a non-blocking descriptor, waiting while it cannot take more.
#pragma once

#include <chrono>
#include <string_view>

namespace quarrigan {

inline constexpr std::chrono::milliseconds kDefaultWriteStallLimit{30'000};

enum class WriteOutcome {
  kDone,
  // No byte could be written for the stall limit, or a hang-up was requested while waiting.
  kStalled,
  kFailed,
};

struct WriteResult {
  WriteOutcome outcome;
  int errnoValue = 0;  // for kFailed
};

// Sockets are written with send(MSG_NOSIGNAL), so that a closed peer gives EPIPE even where
// SIGPIPE has not been ignored.
WriteResult WriteFully(int fd, std::string_view bytes, bool isSocket,
                       std::chrono::milliseconds stallLimit);

}  // namespace quarrigan
