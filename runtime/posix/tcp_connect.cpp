// getaddrinfo and a connect bounded in time.
#include "runtime/posix/tcp_connect.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/endings.h"
#include "runtime/error_numbers.h"

namespace quarrigan {
namespace {

[[noreturn]] void Fail(const std::string& address, const std::string& what) {
  throw RuntimeFailure{kErrorDeviceIo, address + ": " + what};
}

// Connects one resolved address; returns the socket, or -1 with errno set.
int ConnectOne(const addrinfo& entry, std::chrono::milliseconds limit) {
  const int fd =
      socket(entry.ai_family, entry.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, entry.ai_protocol);
  if (fd < 0) return -1;
  int result = connect(fd, entry.ai_addr, entry.ai_addrlen);
  if (result != 0 && errno == EINPROGRESS) {
    pollfd wait{fd, POLLOUT, 0};
    int ready;
    do {
      ready = poll(&wait, 1, static_cast<int>(limit.count()));
    } while (ready < 0 && errno == EINTR);
    int failure = ETIMEDOUT;
    socklen_t length = sizeof failure;
    if (ready > 0) getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &length);
    result = failure == 0 ? 0 : -1;
    errno = failure;
  }
  if (result != 0) {
    const int failure = errno;
    close(fd);
    errno = failure;
    return -1;
  }
  // Back to blocking, as a board hands a socket over; the line sets its own mode.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // The door gathers its output itself: each write is meant to go out now.
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

}  // namespace

int ConnectTo(const std::string& address, std::chrono::milliseconds limit) {
  const std::size_t colon = address.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == address.size()) {
    Fail(address, "connect: not HOST:PORT");
  }
  std::string host = address.substr(0, colon);
  const std::string port = address.substr(colon + 1);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int lookup = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (lookup != 0) Fail(address, std::string("resolve: ") + gai_strerror(lookup));

  int failure = ECONNREFUSED;
  int fd = -1;
  for (const addrinfo* entry = found; entry != nullptr && fd < 0; entry = entry->ai_next) {
    fd = ConnectOne(*entry, limit);
    if (fd < 0) failure = errno;
  }
  freeaddrinfo(found);
  if (fd < 0) Fail(address, std::string("connect: ") + std::strerror(failure));
  return fd;
}

}  // namespace quarrigan
