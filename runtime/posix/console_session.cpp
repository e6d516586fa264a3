// Connecting to a visit's console socket and following what it sends.
#include "runtime/posix/console_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace quarrigan {

namespace {

// The limit for one wait for room, not for a whole send: each time the socket takes some bytes,
// the next wait starts afresh.
constexpr int kSendStallMillis = 2000;
constexpr std::string_view kSocketEnding = ".sock";

// Works on a non-blocking socket by polling for room when it is full. False can come after part of
// the bytes has gone, so the other end may hold a cut-off frame.
bool SendAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Without MSG_NOSIGNAL, writing to a socket whose other end has closed would raise SIGPIPE and
    // by default end the process; with it, send just fails.
    const ssize_t sent = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd entry{fd, POLLOUT, 0};
      if (poll(&entry, 1, kSendStallMillis) <= 0) return false;
      continue;
    }
    if (sent <= 0) return false;
    done += static_cast<std::size_t>(sent);
  }
  return true;
}

}  // namespace

// A folder that can't be opened gives an empty list, the same as one without sockets.
std::vector<std::string> ListConsoleSockets(const std::string& folder) {
  std::vector<std::string> names;
  DIR* directory = opendir(folder.c_str());
  if (!directory) return names;
  while (const dirent* entry = readdir(directory)) {
    const std::string name = entry->d_name;
    const bool named = name.rfind("node-", 0) == 0 || name.rfind("pid-", 0) == 0;
    if (named && name.size() > kSocketEnding.size() && name.ends_with(kSocketEnding)) {
      names.push_back(name);
    }
  }
  closedir(directory);
  std::sort(names.begin(), names.end());
  return names;
}

// Expects a name that ends in kSocketEnding, as ListConsoleSockets gives: "node-3.sock" becomes
// "3" and "pid-812.sock" becomes "pid 812".
std::string ConsoleSocketLabel(const std::string& fileName) {
  std::string label = fileName.substr(0, fileName.size() - kSocketEnding.size());
  if (label.rfind("node-", 0) == 0) return label.substr(5);
  if (label.rfind("pid-", 0) == 0) return "pid " + label.substr(4);
  return label;
}

WatcherSession::~WatcherSession() {
  if (fd_ >= 0) close(fd_);
}

bool WatcherSession::Connect(const std::string& path, char mode) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path that exactly fills sun_path is refused too, since the copy below needs one more byte
  // for the closing null.
  if (path.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  // The order matters: connect runs while the socket still blocks, so it needs no later check for
  // completion, and O_NONBLOCK is set before Receive, whose read loop ends only when a read would
  // block, fails or finds the end.
  if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK) != 0 ||
      !SendAll(fd_, EncodeFrame(wire::kHello, std::string(1, mode)))) {
    close(fd_);
    // Back to -1, so that Receive, SendKey and the destructor leave the closed descriptor alone.
    fd_ = -1;
    return false;
  }
  return true;
}

// Drains the socket first and decodes afterwards, so frames that came just before the other end
// closed, such as the ending text, still take effect although the result is false.
bool WatcherSession::Receive() {
  if (fd_ < 0) return false;
  char buffer[16384];
  bool open = true;
  for (;;) {
    const ssize_t got = read(fd_, buffer, sizeof(buffer));
    if (got > 0) {
      reader_.Add(std::string_view(buffer, static_cast<std::size_t>(got)));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // A read of 0 bytes is the end of the stream and gives false; only an empty but living socket
    // keeps this true.
    open = got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    break;
  }
  while (std::optional<Frame> frame = reader_.Next()) {
    switch (frame->kind) {
      case wire::kScreen:
        if (!ApplyScreenChanges(frame->payload, mirror_)) open = false;
        break;
      case wire::kRole:
        // An empty payload has no role byte to read, so the role known so far stands.
        if (frame->payload.empty()) break;
        roleKnown_ = true;
        hasKeys_ = frame->payload[0] == wire::kRoleKeys;
        node_ = frame->payload.substr(1);
        break;
      // Leaves the result alone: the session counts as open until the socket itself closes.
      case wire::kEnded:
        ended_ = true;
        endText_ = frame->payload;
        break;
      case wire::kAbout:
        summary_ = DecodeSummary(frame->payload);
        break;
      default:
        break;
    }
  }
  return open;
}

// Keys are dropped unless the latest role frame granted them. With a full socket this can hold up
// the calling thread for the stall limit.
void WatcherSession::SendKey(const std::string& key) {
  if (fd_ >= 0 && hasKeys_) SendAll(fd_, EncodeFrame(wire::kKey, key));
}

}  // namespace quarrigan
