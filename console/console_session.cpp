// Connecting to a visit's console socket and following what it sends.
#include "console/console_session.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "console/console_folder.h"
#include "runtime/posix/descriptor_write.h"

namespace quarrigan {

namespace {

constexpr std::string_view kSocketEnding = ".sock";

// A visit that takes nothing for the answer limit is not answering.
bool SendAll(int fd, const std::string& bytes) {
  return WriteFully(fd, bytes, true, kConsoleAnswerLimit, false).outcome == WriteOutcome::kDone;
}

}  // namespace

std::string ConsoleSocketLabel(const std::string& fileName) {
  std::string label = fileName.substr(0, fileName.size() - kSocketEnding.size());
  if (label.rfind("node-", 0) == 0) return label.substr(5);
  if (label.rfind("pid-", 0) == 0) return "pid " + label.substr(4);
  return label;
}

WatcherSession::~WatcherSession() {
  if (fd_ >= 0) close(fd_);
}

bool WatcherSession::Connect(const std::string& address, char mode) {
  nobody_ = false;
  why_.clear();
  const ConsoleConnection connection = ConnectWithin(address, kConsoleAnswerLimit);
  switch (connection.reach) {
    case Reach::kAnswered:
      break;
    case Reach::kNobody:
      nobody_ = true;
      return false;
    case Reach::kBusy:
      why_ = "not answering";
      return false;
    case Reach::kFailed:
      why_ = std::string("connect: ") + std::strerror(connection.error);
      return false;
  }
  fd_ = connection.fd;
  // Whoever listens gets the sysop's keys: only the door's own user (or root) may.
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  if (getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
    why_ = std::string("who listens cannot be told: ") + std::strerror(errno);
  } else if (credentials.uid != geteuid() && credentials.uid != 0) {
    why_ = "refused: its listener is user id " + std::to_string(credentials.uid) +
           ", not this user (id " + std::to_string(geteuid()) + ") or root";
  } else {
    // A hello the visit did not take is no verdict yet: a visit that turned the connection
    // away has said why before it closed, and that is read as any answer is.
    SendAll(fd_, EncodeFrame(wire::kHello, std::string(1, mode)));
  }
  if (why_.empty()) return true;
  close(fd_);
  fd_ = -1;
  return false;
}

bool WatcherSession::AwaitAnswer(std::chrono::milliseconds limit) {
  const auto giveUp = std::chrono::steady_clock::now() + limit;
  const auto answered = [this] {
    return roleKnown_ || summary_.has_value() || ended_ || OtherWire() || !why_.empty();
  };
  while (fd_ >= 0 && !answered()) {
    if (!Receive()) break;
    if (answered()) break;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(giveUp - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd entry{fd_, POLLIN, 0};
    poll(&entry, 1, static_cast<int>(left.count()));
  }
  if (OtherWire()) {
    why_ = "that visit runs another version of quarrigan (wire " + std::to_string(visitWire_) +
           ", this is " + std::to_string(wire::kWireVersion) + ")";
  }
  if (!why_.empty()) return false;
  if (answered()) return true;
  why_ = closed_ ? "closed the connection without an answer" : "not answering";
  return false;
}

bool WatcherSession::Receive() {
  if (fd_ < 0 || OtherWire()) return false;
  char buffer[16384];
  bool open = true;
  for (;;) {
    const ssize_t got = read(fd_, buffer, sizeof(buffer));
    if (got > 0) {
      reader_.Add(std::string_view(buffer, static_cast<std::size_t>(got)));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    open = got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    break;
  }
  closed_ = !open;
  while (std::optional<Frame> frame = reader_.Next()) {
    if (visitWire_ == 0) {
      // The first frame says the wire, or is already an answer of the first wire.
      visitWire_ = 1;
      if (frame->kind == wire::kVersion) {
        visitWire_ = frame->payload.size() == 1 ? static_cast<unsigned char>(frame->payload[0]) : 0;
        if (visitWire_ == 0) {
          why_ = "its first answer is not a visit's";
          return false;
        }
        continue;
      }
    }
    if (OtherWire()) return false;  // its frames may mean something else
    switch (frame->kind) {
      case wire::kScreen:
        if (!ApplyScreenChanges(frame->payload, mirror_)) open = false;
        break;
      case wire::kRole:
        if (frame->payload.empty()) break;
        roleKnown_ = true;
        hasKeys_ = frame->payload[0] == wire::kRoleKeys;
        node_ = frame->payload.substr(1);
        break;
      case wire::kEnded:
        ended_ = true;
        endText_ = frame->payload;
        break;
      case wire::kAbout:
        summary_ = DecodeSummary(frame->payload);
        break;
      case wire::kRefused:
        why_ = "refused: " + frame->payload;
        open = false;
        break;
      default:
        break;
    }
  }
  return open;
}

void WatcherSession::SendKey(const std::string& key) {
  // A visit that takes no keys for that long has stopped: a frame cut short would garble the
  // rest, so the connection ends, and Receive() says so.
  if (fd_ >= 0 && hasKeys_ && !SendAll(fd_, EncodeFrame(wire::kKey, key))) {
    shutdown(fd_, SHUT_RDWR);
  }
}

}  // namespace quarrigan
