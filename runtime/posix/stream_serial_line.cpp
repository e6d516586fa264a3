// Non-blocking reads and writes on a handed-over connection, with telnet when asked for.
#include "runtime/posix/stream_serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/endings.h"
#include "runtime/error_numbers.h"
#include "runtime/posix/hangup_signal.h"
#include "runtime/posix/terminal_restore.h"

namespace quarrigan {
namespace {

constexpr std::size_t kReadChunk = 1024;

// What a connection gives when the other side has gone away.
bool PeerGoneErrno(int errnoValue) {
  return errnoValue == EPIPE || errnoValue == ECONNRESET || errnoValue == ENOTCONN ||
         errnoValue == ETIMEDOUT || errnoValue == EIO;
}

bool IsSocket(int fd) {
  int type = 0;
  socklen_t length = sizeof type;
  return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0;
}

int StatusFlags(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) throw RuntimeFailure{kErrorDeviceIo};
  return flags;
}

// A board that hands over a terminal (a pty) may leave it cooked: the caller's keys would
// then come a line at a time and be echoed twice. The settings come back on every way out.
int EnterRawMode(int fd) {
  termios saved{};
  if (!isatty(fd) || tcgetattr(fd, &saved) != 0) return -1;
  termios raw = saved;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  const int slot = RegisterTerminalSettings(fd, saved);
  if (tcsetattr(fd, TCSANOW, &raw) != 0) {
    RunTerminalRestore(slot);
    return -1;
  }
  return slot;
}

}  // namespace

StreamSerialLine::StreamSerialLine(int readFd, int writeFd, StreamOptions options,
                                   std::chrono::milliseconds writeStallLimit)
    : readFd_(readFd), writeFd_(writeFd), options_(options), writeStallLimit_(writeStallLimit) {}

StreamSerialLine::~StreamSerialLine() { Close(); }

void StreamSerialLine::Open(const std::string&) {
  Close();
  // Both taken before either is changed: the two may share one open file description.
  readFlags_ = StatusFlags(readFd_);
  writeFlags_ = StatusFlags(writeFd_);
  if (fcntl(readFd_, F_SETFL, readFlags_ | O_NONBLOCK) != 0) throw RuntimeFailure{kErrorDeviceIo};
  if (fcntl(writeFd_, F_SETFL, writeFlags_ | O_NONBLOCK) != 0) {
    fcntl(readFd_, F_SETFL, readFlags_);
    throw RuntimeFailure{kErrorDeviceIo};
  }
  writeIsSocket_ = IsSocket(writeFd_);
  rawModeSlot_ = EnterRawMode(readFd_);
  open_ = true;
  peerGone_ = false;
  telnet_ = TelnetFilter{};
  utf8_ = Utf8LineDecoder{};
  waiting_.clear();
  if (options_.telnet) SendRaw(telnet_.Greeting());
}

void StreamSerialLine::Write(std::string_view bytes) {
  if (!open_ || peerGone_) return;
  std::string text(bytes);
  if (options_.utf8) text = Cp437ToUtf8Line(text);
  if (options_.telnet) text = TelnetFilter::Escape(text);
  SendRaw(text);
}

void StreamSerialLine::SendRaw(std::string_view bytes) {
  if (peerGone_) return;
  const WriteResult result = WriteFully(writeFd_, bytes, writeIsSocket_, writeStallLimit_);
  if (result.outcome == WriteOutcome::kStalled) peerGone_ = true;
  if (result.outcome == WriteOutcome::kFailed) {
    if (!PeerGoneErrno(result.errnoValue)) {
      throw RuntimeFailure{ErrorNumberForErrno(result.errnoValue)};
    }
    peerGone_ = true;
  }
}

void StreamSerialLine::Receive() {
  char buffer[kReadChunk];
  while (!peerGone_) {
    const ssize_t count = read(readFd_, buffer, sizeof buffer);
    if (count == 0) {
      peerGone_ = true;
      return;
    }
    if (count < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      if (!PeerGoneErrno(errno)) throw RuntimeFailure{ErrorNumberForErrno(errno)};
      peerGone_ = true;
      return;
    }
    Decode(std::string_view(buffer, static_cast<std::size_t>(count)));
    // A short read has emptied what the connection had.
    if (static_cast<std::size_t>(count) < sizeof buffer) return;
  }
}

void StreamSerialLine::Decode(std::string_view received) {
  std::string data;
  if (options_.telnet) {
    std::string replies;
    telnet_.Receive(received, data, replies);
    if (!replies.empty()) SendRaw(replies);
  } else {
    data = received;
  }
  if (options_.utf8) {
    std::string decoded;
    utf8_.Receive(data, decoded);
    data = std::move(decoded);
  }
  waiting_.insert(waiting_.end(), data.begin(), data.end());
}

int StreamSerialLine::WaitingCount() {
  if (!open_) return 0;
  Receive();
  return static_cast<int>(waiting_.size());
}

char StreamSerialLine::ReadOne() {
  if (waiting_.empty()) return '\0';
  const char c = waiting_.front();
  waiting_.pop_front();
  return c;
}

void StreamSerialLine::WatchForHangUp() {
  pollfd entries[2] = {{readFd_, POLLIN, 0}, {writeFd_, 0, 0}};
  const nfds_t count = readFd_ == writeFd_ ? 1 : 2;
  if (poll(entries, count, 0) <= 0) return;
  for (nfds_t i = 0; i < count; ++i) {
    if (entries[i].revents & (POLLHUP | POLLERR | POLLNVAL)) peerGone_ = true;
  }
}

std::uint8_t StreamSerialLine::ModemStatus() {
  if (!open_) return 0;
  // Reading also finds an end of file that the door has not asked for yet.
  Receive();
  if (!peerGone_) WatchForHangUp();
  return peerGone_ || HangupRequested() ? 0 : kCarrierDetect;
}

void StreamSerialLine::Close() {
  if (!open_) return;
  if (rawModeSlot_ >= 0) RunTerminalRestore(rawModeSlot_);
  rawModeSlot_ = -1;
  fcntl(writeFd_, F_SETFL, writeFlags_);
  fcntl(readFd_, F_SETFL, readFlags_);
  open_ = false;
  waiting_.clear();
}

int StreamSerialLine::PollDescriptor() const { return open_ && !peerGone_ ? readFd_ : -1; }

void StreamSerialLine::OpenSocket(int /*descriptor*/) {
  throw RuntimeFailure{kErrorDeviceIo, "caller line: open socket: not supported on this line"};
}

}  // namespace quarrigan
