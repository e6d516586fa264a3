// Puts the local terminal back as it was on every way out: destructors, exit, fatal signals.
#pragma once

#include <termios.h>

#include <cstddef>
#include <string_view>

namespace quarrigan {

// The longest byte text a restore can hold (kept in static storage for the signal handler).
inline constexpr std::size_t kMaxRestoreBytes = 64;

// The first registration installs an atexit hook and the fatal-signal handler
// (fatal_signals.h), both of which run every pending restore. Each registration returns a slot,
// or -1 when all slots are taken (or the bytes are too long); a restore runs at most once.

// Settings to put back with tcsetattr.
int RegisterTerminalSettings(int fd, const termios& settings);

// Bytes to write, such as the sequences that leave the alternate screen.
int RegisterTerminalBytes(int fd, std::string_view bytes);

// Runs one slot's restore now, if it has not run yet, and frees the slot.
void RunTerminalRestore(int slot);

// Frees one slot without running it: its owner has made the restore itself.
void ForgetTerminalRestore(int slot);

// Runs every pending restore. Async-signal-safe.
void RunAllTerminalRestores();

// Writes all the bytes, retrying after EINTR and waiting (poll) while the descriptor is full,
// but giving up after stallMillis without progress. Returns 0, or the errno of the failure
// (ETIMEDOUT for a stall). Async-signal-safe.
int WriteAllBytes(int fd, const char* data, std::size_t size, int stallMillis);

}  // namespace quarrigan
