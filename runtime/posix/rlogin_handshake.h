// The server's side of rlogin's start-up on the caller's connection: read within a time and a
// size bound, then either the one NUL byte that starts the session or a refusal line.
#pragma once

#include <chrono>
#include <string>

#include "runtime/rlogin_startup.h"

namespace quarrigan {

inline constexpr std::chrono::milliseconds kRloginStartupLimit{10'000};

struct RloginHandshake {
  bool complete = false;
  RloginStartup startup;
  std::string refusal;  // why it was not, when not complete
};

// Reads the start-up and no byte past it. Only a socket is peeked at; any other descriptor is
// read a byte at a time, so that the caller's first keys are left for the visit either way.
RloginHandshake ReadRloginStartup(int fd, std::chrono::milliseconds limit = kRloginStartupLimit);

// The NUL that tells the client the session has begun. False when it could not be sent.
bool AnswerRloginStartup(int fd);

// rlogind's way to refuse: a byte 1, then a line the client shows its user.
void RefuseRloginStartup(int fd, const std::string& line);

}  // namespace quarrigan
