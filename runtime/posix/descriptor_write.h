// Writing all of a text to a non-blocking descriptor, waiting while it cannot take more.
#pragma once

#include <chrono>
#include <cstddef>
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
  int errnoValue = 0;       // for kFailed
  std::size_t written = 0;  // for WriteAvailable()
};

// The one write-everything loop. Sockets are written with send(MSG_NOSIGNAL), so that a
// closed peer gives EPIPE even where SIGPIPE has not been ignored. A wait for a full
// descriptor gives up at once after a hang-up request when giveUpOnHangup is set (the
// caller's line), not otherwise (the sysop's terminal being put back). Async-signal-safe.
WriteResult WriteFully(int fd, std::string_view bytes, bool isSocket,
                       std::chrono::milliseconds stallLimit, bool giveUpOnHangup = true);

// Writes what the descriptor takes now, without waiting: kDone with the count written (all of
// it, or what went before the descriptor was full), or kFailed. Sockets as for WriteFully().
WriteResult WriteAvailable(int fd, std::string_view bytes, bool isSocket);

inline constexpr std::chrono::milliseconds kDrainLimit{2'000};
inline constexpr std::chrono::milliseconds kPseudoTerminalDrainLimit{1'000};

// On a terminal, waits (bounded) until what was written has been taken, so that a board that
// stops reading as the door ends still gets the last words. A serial device is waited on until
// its output queue is empty, for at most `limit`; what a stuck line still holds after that is
// discarded, so that closing cannot hang. A pseudo-terminal's kernel keeps no count of what its
// reader has yet to take, so there the wait is for the reader's next read after the last
// write, for at most `ptyLimit`. Either ends at once on a hang-up (of the line, or asked for by
// a signal). Does nothing on other descriptors, whose written bytes are the kernel's to
// deliver.
void DrainOutput(int fd, std::chrono::milliseconds limit = kDrainLimit,
                 std::chrono::milliseconds ptyLimit = kPseudoTerminalDrainLimit);

}  // namespace quarrigan
