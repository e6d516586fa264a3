// Listening, peer checks, screen copies and key passing for the console socket.
#include "console/console_socket.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "runtime/posix/descriptor_write.h"
#include "runtime/posix/fatal_signals.h"

namespace quarrigan {

struct ConsoleSocket::Peer {
  int fd = -1;
  FrameReader reader;
  bool watching = false;
  bool hasKeys = false;
  bool writesWatched = false;
  bool closing = false;              // to be closed once what it was sent has gone
  bool broken = false;               // to be closed now
  std::unique_ptr<ScreenCopy> copy;  // only for watchers
  std::uint64_t sentVersion = 0;
  std::string outgoing;
};

namespace {

// A frame stuck behind a watcher that reads nothing holds back that watcher's screen, not the
// door; at the end it is given this long to go out.
constexpr std::chrono::milliseconds kLastWords{500};
constexpr int kBacklog = 8;
constexpr std::size_t kMaxHeld = 4096;  // from a console program, which sends only keys
constexpr std::size_t kMaxPeers = 16;
constexpr std::size_t kMaxKeys = 256;  // keys not yet read by the door
constexpr int kMaxRefusalsLogged = 10;

void LogToStandardError(const std::string& text) {
  const std::string line = "quarrigan: console: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

std::string ErrorText(int errnoValue) { return std::strerror(errnoValue); }

bool PlainName(const std::string& node) {
  if (node.empty() || node.size() > 16) return false;
  return std::all_of(node.begin(), node.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
}

// A socket whose door was killed refuses connections; a live one takes them, or has a queue
// too full to take more (a visit stopped or stuck): that one is live too. One that cannot be
// told is left alone.
bool SomeoneListens(const std::string& address) {
  const ConsoleConnection probe = ConnectWithin(address, kConsoleAnswerLimit);
  if (probe.fd >= 0) close(probe.fd);
  return probe.reach != Reach::kNobody;
}

}  // namespace

std::string ConsoleSocketName(const std::string& node) {
  if (PlainName(node)) return "node-" + node + ".sock";
  return "pid-" + std::to_string(getpid()) + ".sock";
}

ConsoleSocket::ConsoleSocket(const Screen& screen, std::string folder, Log log)
    : screen_(screen),
      folderName_(std::move(folder)),
      log_(log ? std::move(log) : Log(LogToStandardError)) {}

ConsoleSocket::~ConsoleSocket() { Close(); }

bool ConsoleSocket::Open(const std::string& node) {
  if (IsOpen()) return true;
  // Only this user may even reach the socket: the folder is this user's, mode 0700.
  if (!folder_.OpenForVisit(folderName_)) {
    log_(folder_.Problem() + "; no console socket");
    return false;
  }
  RemoveSocketsOfEndedProcesses();
  node_ = PlainName(node) ? node : "pid " + std::to_string(getpid());
  socketName_ = ConsoleSocketName(node);
  path_ = folderName_ + "/" + socketName_;
  if (!BindListener()) {
    path_.clear();
    socketName_.clear();
    folder_.Close();
    return false;
  }
  return true;
}

// A visit known by its process that was killed outright leaves a socket no later visit would
// take over; it is removed once that process is gone and nobody answers on it.
void ConsoleSocket::RemoveSocketsOfEndedProcesses() {
  for (const std::string& name : folder_.SocketNames()) {
    const std::string prefix = "pid-";
    const std::string suffix = ".sock";
    if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    const std::string digits =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    pid_t pid = 0;
    const auto [end, parseError] =
        std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (parseError != std::errc{} || end != digits.data() + digits.size() || pid <= 0) continue;
    if (kill(pid, 0) == 0 || errno != ESRCH) continue;  // still there, or not ours to judge
    if (SomeoneListens(folder_.Address(name))) continue;
    folder_.Remove(name);
  }
}

bool ConsoleSocket::BindListener() {
  // Bound through the folder's descriptor: a folder renamed or replaced meanwhile does not take
  // the socket elsewhere.
  const std::string bindAddress = folder_.Address(socketName_);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (bindAddress.size() >= sizeof(address.sun_path)) {
    log_(path_ + ": path too long");
    return false;
  }
  std::memcpy(address.sun_path, bindAddress.c_str(), bindAddress.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    log_("socket: " + ErrorText(errno));
    return false;
  }
  // The file and its removal on a fatal signal come into being together: such a signal is held
  // from before the bind until the removal is armed, so that no moment leaves the file behind.
  const auto bindOnce = [&] {
    sigset_t fatal;
    sigset_t previousMask;
    sigemptyset(&fatal);
    sigaddset(&fatal, SIGINT);
    sigaddset(&fatal, SIGQUIT);
    pthread_sigmask(SIG_BLOCK, &fatal, &previousMask);
    const mode_t previous = umask(0177);
    const int result = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    const int bindErrno = errno;
    umask(previous);
    if (result == 0) RemoveOnFatalSignal(folder_.Descriptor(), socketName_);
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    errno = bindErrno;
    return result == 0;
  };
  bool bound = bindOnce();
  if (!bound && errno == EADDRINUSE) {
    if (SomeoneListens(bindAddress)) {
      log_(path_ + ": another visit is running on this node; no console socket for this one");
      close(fd);
      return false;
    }
    folder_.Remove(socketName_);  // left by a visit that was killed
    bound = bindOnce();
  }
  if (!bound || fchmodat(folder_.Descriptor(), socketName_.c_str(), 0600, 0) != 0 ||
      listen(fd, kBacklog) != 0) {
    log_(path_ + ": " + ErrorText(errno));
    if (bound) Unbind();
    close(fd);
    return false;
  }
  events_ = epoll_create1(EPOLL_CLOEXEC);
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = fd;
  if (events_ < 0 || epoll_ctl(events_, EPOLL_CTL_ADD, fd, &event) != 0) {
    log_("epoll: " + ErrorText(errno));
    if (events_ >= 0) close(events_);
    events_ = -1;
    Unbind();
    close(fd);
    return false;
  }
  listener_ = fd;
  return true;
}

void ConsoleSocket::Unbind() {
  folder_.Remove(socketName_);
  ForgetRemovalOnSignal();
}

void ConsoleSocket::Ready() {
  if (events_ < 0) return;
  epoll_event ready[16];
  const int count = epoll_wait(events_, ready, static_cast<int>(std::size(ready)), 0);
  for (int i = 0; i < count; ++i) {
    const int fd = ready[i].data.fd;
    if (fd == listener_) {
      Accept();
      continue;
    }
    for (const auto& peer : peers_) {
      if (peer->fd != fd) continue;
      if ((ready[i].events & EPOLLOUT) != 0) WriteOut(*peer);
      if ((ready[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0) ReadFrom(*peer);
    }
  }
  DropClosed();
  Flush();
}

void ConsoleSocket::Accept() {
  for (;;) {
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0 && errno == EINTR) continue;
    if (fd < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNABORTED) {
      // Out of descriptors, say: the waiting connection would wake the door again and again.
      log_("accept: " + ErrorText(errno) + "; no further watchers for this visit");
      epoll_ctl(events_, EPOLL_CTL_DEL, listener_, nullptr);
    }
    if (fd < 0) return;
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        (credentials.uid != geteuid() && credentials.uid != 0)) {
      if (++refusals_ <= kMaxRefusalsLogged) {
        log_("refused a connection from user id " + std::to_string(credentials.uid) + " (process " +
             std::to_string(credentials.pid) + ")" +
             (refusals_ == kMaxRefusalsLogged ? "; further refusals are not logged" : ""));
      }
      close(fd);
      continue;
    }
    if (peers_.size() >= kMaxPeers) {
      log_("too many console connections; one refused");
      // A few bytes on a connection just made: the kernel takes them without a wait.
      WriteAvailable(
          fd,
          EncodeVersion() +
              EncodeFrame(wire::kRefused, "it takes no more than " + std::to_string(kMaxPeers) +
                                              " console connections at once"),
          true);
      close(fd);
      continue;
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    if (epoll_ctl(events_, EPOLL_CTL_ADD, fd, &event) != 0) {
      close(fd);
      continue;
    }
    auto peer = std::make_unique<Peer>();
    peer->fd = fd;
    peers_.push_back(std::move(peer));
  }
}

void ConsoleSocket::ReadFrom(Peer& peer) {
  char buffer[512];
  for (;;) {
    const ssize_t got = read(peer.fd, buffer, sizeof(buffer));
    if (got > 0) {
      peer.reader.Add(std::string_view(buffer, static_cast<std::size_t>(got)));
      while (auto frame = peer.reader.Next()) Handle(peer, *frame);
      if (peer.reader.Held() > kMaxHeld) peer.broken = true;
      if (peer.broken) return;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    peer.broken = true;  // the console program has gone
    return;
  }
}

void ConsoleSocket::Handle(Peer& peer, const Frame& frame) {
  if (frame.kind == wire::kHello && frame.payload == std::string(1, wire::kModeAsk)) {
    VisitSummary summary = summary_ ? summary_() : VisitSummary{};
    summary.node = node_;
    summary.watchers = std::to_string(WatcherCount());
    peer.outgoing += EncodeVersion();
    Send(peer, wire::kAbout, EncodeSummary(summary));
    peer.closing = true;
  } else if (frame.kind == wire::kHello && frame.payload == std::string(1, wire::kModeWatch) &&
             !peer.watching) {
    peer.watching = true;
    peer.copy = std::make_unique<ScreenCopy>();
    peer.hasKeys = std::none_of(peers_.begin(), peers_.end(),
                                [](const auto& other) { return other->hasKeys; });
    peer.outgoing += EncodeVersion();
    Send(peer, wire::kRole,
         std::string(1, peer.hasKeys ? wire::kRoleKeys : wire::kRoleWatchOnly) + node_);
  } else if (frame.kind == wire::kKey && peer.hasKeys && !frame.payload.empty() &&
             keys_.size() < kMaxKeys) {
    keys_.push_back(frame.payload);
  } else if (frame.kind != wire::kKey) {
    peer.broken = true;  // not a console program
  }
}

void ConsoleSocket::Send(Peer& peer, char kind, std::string_view payload) {
  peer.outgoing += EncodeFrame(kind, payload);
  WriteOut(peer);
}

void ConsoleSocket::SendScreen(Peer& peer) {
  if (!peer.watching || peer.broken || !peer.outgoing.empty()) return;
  if (peer.copy->valid && peer.sentVersion == screen_.Version()) return;
  peer.sentVersion = screen_.Version();
  const std::string changes = EncodeScreenChanges(screen_, *peer.copy);
  if (!changes.empty()) Send(peer, wire::kScreen, changes);
}

void ConsoleSocket::WriteOut(Peer& peer) {
  if (!peer.outgoing.empty() && !peer.broken) {
    const WriteResult result = WriteAvailable(peer.fd, peer.outgoing, true);
    peer.outgoing.erase(0, result.written);
    if (result.outcome == WriteOutcome::kFailed) peer.broken = true;
  }
  // The rest goes when the socket can take it.
  WatchWrites(peer, !peer.outgoing.empty());
}

void ConsoleSocket::WatchWrites(Peer& peer, bool on) {
  if (peer.writesWatched == on || peer.broken) return;
  epoll_event event{};
  event.events = EPOLLIN | (on ? EPOLLOUT : 0u);
  event.data.fd = peer.fd;
  if (epoll_ctl(events_, EPOLL_CTL_MOD, peer.fd, &event) == 0) peer.writesWatched = on;
}

void ConsoleSocket::Flush() {
  for (const auto& peer : peers_) SendScreen(*peer);
  DropClosed();
}

void ConsoleSocket::DropClosed() {
  bool keysLeft = false;
  for (auto it = peers_.begin(); it != peers_.end();) {
    Peer& peer = **it;
    if (peer.broken || (peer.closing && peer.outgoing.empty())) {
      keysLeft = keysLeft || peer.hasKeys;
      epoll_ctl(events_, EPOLL_CTL_DEL, peer.fd, nullptr);
      close(peer.fd);
      it = peers_.erase(it);
    } else {
      ++it;
    }
  }
  if (keysLeft) GiveKeysToNext();
}

void ConsoleSocket::GiveKeysToNext() {
  keys_.clear();
  for (const auto& peer : peers_) {
    if (!peer->watching) continue;
    peer->hasKeys = true;
    Send(*peer, wire::kRole, std::string(1, wire::kRoleKeys) + node_);
    return;
  }
}

void ConsoleSocket::Close(const std::string& endText) {
  if (listener_ < 0) return;
  for (const auto& peer : peers_) {
    if (peer->watching && !peer->broken) {
      std::string last = peer->outgoing;
      const std::string changes = EncodeScreenChanges(screen_, *peer->copy);
      if (!changes.empty()) last += EncodeFrame(wire::kScreen, changes);
      last += EncodeFrame(wire::kEnded, endText);
      WriteFully(peer->fd, last, true, kLastWords);
    }
    close(peer->fd);
  }
  peers_.clear();
  keys_.clear();
  close(events_);
  events_ = -1;
  close(listener_);
  listener_ = -1;
  Unbind();
  folder_.Close();
}

std::string ConsoleSocket::ReadKey() {
  if (keys_.empty()) return "";
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

bool ConsoleSocket::CanAnswer() const {
  return std::any_of(peers_.begin(), peers_.end(),
                     [](const auto& peer) { return peer->hasKeys && !peer->broken; });
}

int ConsoleSocket::WatcherCount() const {
  return static_cast<int>(
      std::count_if(peers_.begin(), peers_.end(), [](const auto& peer) { return peer->watching; }));
}

}  // namespace quarrigan
