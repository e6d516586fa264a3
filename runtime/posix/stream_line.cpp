// Non-blocking reads and writes on a handed-over connection.
#include "runtime/posix/stream_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/endings.h"
#include "runtime/error_numbers.h"
#include "runtime/posix/descriptor_read.h"
#include "runtime/posix/terminal_restore.h"

namespace quarrigan {
namespace {

constexpr std::chrono::milliseconds kOwnedCloseLimit{2'000};

// What a connection gives when the other side has gone away.
bool PeerGoneErrno(int errnoValue) {
  return errnoValue == EPIPE || errnoValue == ECONNRESET || errnoValue == ENOTCONN ||
         errnoValue == ETIMEDOUT || errnoValue == EIO;
}

[[noreturn]] void FailLine(const char* operation, int errnoValue) {
  throw RuntimeFailure{kErrorDeviceIo,
                       std::string("caller line: ") + operation + ": " + std::strerror(errnoValue)};
}

bool IsSocket(int fd) {
  int type = 0;
  socklen_t length = sizeof type;
  return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0;
}

int StatusFlags(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) FailLine("open", errno);
  return flags;
}

// A board that hands over a terminal (a pty) may leave it cooked: the caller's keys would
// then come a line at a time and be echoed twice. The settings come back on every way out.
// VMIN 1 with O_NONBLOCK: an empty read is EAGAIN, so that only a hang-up reads as an end.
int EnterRawMode(int fd) {
  termios saved{};
  if (!isatty(fd) || tcgetattr(fd, &saved) != 0) return -1;
  termios raw = saved;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  const int slot = RegisterTerminalSettings(fd, saved);
  if (tcsetattr(fd, TCSANOW, &raw) != 0) {
    RunTerminalRestore(slot);
    return -1;
  }
  return slot;
}

// Our own connection: end it so that the board reads all we sent and then its end, rather than
// a reset for input the caller typed ahead and we never read.
void EndOwnedConnection(int fd) {
  shutdown(fd, SHUT_WR);
  const auto deadline = std::chrono::steady_clock::now() + kOwnedCloseLimit;
  std::string unread;
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    pollfd entry{fd, POLLIN, 0};
    if (left <= 0 || poll(&entry, 1, static_cast<int>(left)) <= 0) break;
    unread.clear();
    const ReadEnd end = ReadAvailable(fd, unread, kReadChunk).end;
    if (end == ReadEnd::kZeroRead || end == ReadEnd::kFailed) break;
  }
  close(fd);
}

}  // namespace

StreamLine::StreamLine(int readFd, int writeFd, std::chrono::milliseconds writeStallLimit,
                       bool ownsDescriptor)
    : readFd_(readFd),
      writeFd_(writeFd),
      writeStallLimit_(writeStallLimit),
      ownsDescriptor_(ownsDescriptor) {}

StreamLine::~StreamLine() {
  Close();
  if (ownsDescriptor_) {
    EndOwnedConnection(readFd_);
    if (writeFd_ != readFd_) close(writeFd_);
  }
}

void StreamLine::Open(const std::string&) {
  Close();
  // Both taken before either is changed: the two may share one open file description.
  readFlags_ = StatusFlags(readFd_);
  writeFlags_ = StatusFlags(writeFd_);
  if (fcntl(readFd_, F_SETFL, readFlags_ | O_NONBLOCK) != 0) FailLine("open", errno);
  if (fcntl(writeFd_, F_SETFL, writeFlags_ | O_NONBLOCK) != 0) {
    const int failure = errno;
    fcntl(readFd_, F_SETFL, readFlags_);
    FailLine("open", failure);
  }
  writeIsSocket_ = IsSocket(writeFd_);
  rawModeSlot_ = EnterRawMode(readFd_);
  open_ = true;
  peerGone_ = false;
  wrote_ = false;
  // What the caller typed ahead is found by the first wait: nothing is read before the door
  // has sent its first screen.
  mayRead_ = false;
}

void StreamLine::Write(std::string_view bytes) {
  if (!open_ || peerGone_ || bytes.empty()) return;
  wrote_ = true;
  const WriteResult result = WriteFully(writeFd_, bytes, writeIsSocket_, writeStallLimit_);
  if (result.outcome == WriteOutcome::kStalled) peerGone_ = true;
  if (result.outcome == WriteOutcome::kFailed) {
    if (!PeerGoneErrno(result.errnoValue)) FailLine("write", result.errnoValue);
    peerGone_ = true;
  }
}

std::size_t StreamLine::WriteNow(std::string_view bytes) {
  if (!open_ || peerGone_ || bytes.empty()) return bytes.size();  // nowhere to go: dropped
  wrote_ = true;
  const WriteResult result = WriteAvailable(writeFd_, bytes, writeIsSocket_);
  if (result.outcome == WriteOutcome::kFailed) {
    if (!PeerGoneErrno(result.errnoValue)) FailLine("write", result.errnoValue);
    peerGone_ = true;
    return bytes.size();
  }
  return result.written;
}

void StreamLine::Read(std::string& into, std::size_t limit) {
  if (!open_ || peerGone_ || !mayRead_ || limit == 0) return;
  // What the connection had is taken; the next wait says when more comes, unless the bound
  // left some behind.
  const ReadResult result = ReadAvailable(readFd_, into, limit);
  mayRead_ = result.end == ReadEnd::kLimit;
  if (result.end == ReadEnd::kZeroRead) peerGone_ = true;
  if (result.end == ReadEnd::kFailed) {
    if (!PeerGoneErrno(result.errnoValue)) FailLine("read", result.errnoValue);
    peerGone_ = true;
  }
}

void StreamLine::WatchForHangUp() {
  pollfd entries[2] = {{readFd_, POLLIN, 0}, {writeFd_, 0, 0}};
  const nfds_t count = readFd_ == writeFd_ ? 1 : 2;
  if (poll(entries, count, 0) <= 0) return;
  for (nfds_t i = 0; i < count; ++i) {
    if (entries[i].revents & (POLLHUP | POLLERR | POLLNVAL)) peerGone_ = true;
  }
}

void StreamLine::LookAtCarrier(std::string& into, std::size_t limit) {
  if (!open_ || peerGone_) return;
  mayRead_ = true;
  const std::size_t before = into.size();
  Read(into, limit);
  // Woken with nothing to read: a hang-up that gives no end of file (a pty, an error).
  if (!peerGone_ && into.size() == before) WatchForHangUp();
}

void StreamLine::Close() {
  if (!open_) return;
  if (!peerGone_ && wrote_) DrainOutput(writeFd_);
  if (rawModeSlot_ >= 0) RunTerminalRestore(rawModeSlot_);
  rawModeSlot_ = -1;
  fcntl(writeFd_, F_SETFL, writeFlags_);
  fcntl(readFd_, F_SETFL, readFlags_);
  open_ = false;
}

}  // namespace quarrigan
