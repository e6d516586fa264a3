// rlogin's start-up read from the connection with poll(), never past its end.
#include "runtime/posix/rlogin_handshake.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/posix/descriptor_write.h"

namespace quarrigan {

namespace {

using Clock = std::chrono::steady_clock;

// What the descriptor has, without taking it from a socket; -1 with errno on failure.
ssize_t Look(int fd, char* buffer, std::size_t size, bool& peeking) {
  // Peeking is tried first; the first ENOTSOCK clears the flag, also for the caller, so later
  // calls go straight to read().
  if (peeking) {
    const ssize_t count = recv(fd, buffer, size, MSG_PEEK | MSG_DONTWAIT);
    if (count >= 0 || errno != ENOTSOCK) return count;
    peeking = false;
  }
  // What read() takes cannot be put back, so one byte at a time keeps it from running past the
  // start-up's last byte.
  return read(fd, buffer, 1);
}

bool IsSocket(int fd) {
  int type = 0;
  socklen_t length = sizeof type;
  return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0;
}

}  // namespace

RloginHandshake ReadRloginStartup(int fd, std::chrono::milliseconds limit) {
  RloginHandshake result;
  RloginStartupReader reader;
  bool peeking = true;
  const Clock::time_point deadline = Clock::now() + limit;
  char buffer[512];
  while (reader.state() == RloginStartupReader::State::kMore) {
    // Cut down to whole milliseconds and worked out afresh on each pass, so neither signals nor a
    // slow trickle of bytes extends the deadline; with 0.9 ms left this is 0 and the start-up is
    // refused.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      result.refusal =
          "the start-up did not end within " + std::to_string(limit.count() / 1000) + " seconds";
      return result;
    }
    pollfd watched{fd, POLLIN, 0};
    const int ready = poll(&watched, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      result.refusal = std::string("poll: ") + std::strerror(errno);
      return result;
    }
    if (ready == 0) continue;
    const ssize_t count = Look(fd, buffer, sizeof buffer, peeking);
    if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (count < 0) {
      result.refusal = std::string("read: ") + std::strerror(errno);
      return result;
    }
    if (count == 0) {
      result.refusal = "the connection closed during the start-up";
      return result;
    }
    // May be less than count: the reader stops at the end of the start-up, and the bytes after it
    // are the caller's keys.
    const std::size_t taken =
        reader.Take(std::string_view(buffer, static_cast<std::size_t>(count)));
    // A peek took nothing off the socket: what the reader took is read for good now.
    if (peeking) {
      std::size_t done = 0;
      // Without this the next peek would show the same bytes and the reader would get them twice.
      // They overwrite the buffer, whose contents have been used.
      while (done < taken) {
        const ssize_t got = read(fd, buffer, taken - done);
        if (got <= 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
      }
    }
  }
  if (reader.state() == RloginStartupReader::State::kRefused) {
    result.refusal = reader.reason();
    return result;
  }
  result.complete = true;
  result.startup = reader.startup();
  return result;
}

bool AnswerRloginStartup(int fd) {
  // The length is given because a view made from the bare literal would stop at the NUL and be
  // empty.
  return WriteFully(fd, std::string_view("\0", 1), IsSocket(fd), kDrainLimit).outcome ==
         WriteOutcome::kDone;
}

void RefuseRloginStartup(int fd, const std::string& line) {
  WriteFully(fd, "\x01" + line + "\r\n", IsSocket(fd), kDrainLimit);
}

}  // namespace quarrigan
