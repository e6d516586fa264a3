// Addresses read here, not by the C library's host lookup, and a connect bounded in time.
#include "runtime/posix/tcp_connect.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#ifdef QUARRIGAN_HOST_NAMES
#include <netdb.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "runtime/endings.h"
#include "runtime/error_numbers.h"

namespace quarrigan {
namespace {

struct Endpoint {
  sockaddr_storage address{};
  socklen_t length = 0;
};

[[noreturn]] void Fail(const std::string& address, const std::string& what) {
  throw RuntimeFailure{kErrorDeviceIo, address + ": " + what};
}

std::optional<std::uint16_t> PortNumber(const std::string& text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const unsigned long number = std::stoul(text);
  if (number == 0 || number > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(number);
}

bool IsLocalhost(const std::string& host) {
  static constexpr std::string_view kName = "localhost";
  return host.size() == kName.size() &&
         std::equal(host.begin(), host.end(), kName.begin(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a + 32 : a) == b; });
}

Endpoint Ipv4(const in_addr& host, std::uint16_t port) {
  Endpoint endpoint;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr = host;
  std::memcpy(&endpoint.address, &address, sizeof address);
  endpoint.length = sizeof address;
  return endpoint;
}

Endpoint Ipv6(const in6_addr& host, std::uint32_t scope, std::uint16_t port) {
  Endpoint endpoint;
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_port = htons(port);
  address.sin6_addr = host;
  address.sin6_scope_id = scope;
  std::memcpy(&endpoint.address, &address, sizeof address);
  endpoint.length = sizeof address;
  return endpoint;
}

// A link-local address needs its interface: "fe80::1%eth0" or "fe80::1%2".
std::optional<std::uint32_t> ScopeOf(const std::string& zone) {
  if (zone.empty()) return std::nullopt;
  if (std::all_of(zone.begin(), zone.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    if (zone.size() > 9) return std::nullopt;
    return static_cast<std::uint32_t>(std::stoul(zone));
  }
  const unsigned index = if_nametoindex(zone.c_str());
  if (index == 0) return std::nullopt;
  return index;
}

#ifdef QUARRIGAN_HOST_NAMES
std::vector<Endpoint> LookUp(const std::string& address, const std::string& host,
                             const std::string& port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int lookup = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (lookup != 0) Fail(address, std::string("resolve: ") + gai_strerror(lookup));
  std::vector<Endpoint> endpoints;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_addrlen > sizeof(sockaddr_storage)) continue;
    Endpoint endpoint;
    std::memcpy(&endpoint.address, entry->ai_addr, entry->ai_addrlen);
    endpoint.length = entry->ai_addrlen;
    endpoints.push_back(endpoint);
  }
  freeaddrinfo(found);
  return endpoints;
}
#endif

std::vector<Endpoint> Resolve(const std::string& address, const std::string& host,
                              const std::string& portText, std::uint16_t port) {
  if (IsLocalhost(host)) {
    // Boards listen on the IPv4 loopback far more often than on the IPv6 one: try it first.
    in_addr loopback4{};
    loopback4.s_addr = htonl(INADDR_LOOPBACK);
    return {Ipv4(loopback4, port), Ipv6(in6addr_loopback, 0, port)};
  }
  in_addr numeric4{};
  if (inet_pton(AF_INET, host.c_str(), &numeric4) == 1) return {Ipv4(numeric4, port)};
  const std::size_t percent = host.find('%');
  in6_addr numeric6{};
  if (inet_pton(AF_INET6, host.substr(0, percent).c_str(), &numeric6) == 1) {
    std::uint32_t scope = 0;
    if (percent != std::string::npos) {
      const std::optional<std::uint32_t> found = ScopeOf(host.substr(percent + 1));
      if (!found) Fail(address, "resolve: no network interface " + host.substr(percent + 1));
      scope = *found;
    }
    return {Ipv6(numeric6, scope, port)};
  }
#ifdef QUARRIGAN_HOST_NAMES
  return LookUp(address, host, portText);
#else
  // Looking a name up would load the C library's NSS modules into a program that has the C
  // library linked in, and they must then be of the very version it was built with.
  (void)portText;
  Fail(address, "resolve: give a numeric address or localhost (this build looks no host names up)");
#endif
}

// Connects to one address; returns the socket, or -1 with errno set.
int ConnectOne(const Endpoint& endpoint, std::chrono::milliseconds limit) {
  const int fd = socket(endpoint.address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  int result = connect(fd, reinterpret_cast<const sockaddr*>(&endpoint.address), endpoint.length);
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

bool ConnectLooksUpHostNames() {
#ifdef QUARRIGAN_HOST_NAMES
  return true;
#else
  return false;
#endif
}

int ConnectTo(const std::string& address, std::chrono::milliseconds limit) {
  const std::size_t colon = address.rfind(':');
  if (colon == std::string::npos || colon == 0) Fail(address, "connect: not HOST:PORT");
  std::string host = address.substr(0, colon);
  const std::string portText = address.substr(colon + 1);
  const std::optional<std::uint16_t> port = PortNumber(portText);
  if (!port) Fail(address, "connect: not HOST:PORT");
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }

  const std::vector<Endpoint> endpoints = Resolve(address, host, portText, *port);
  // The first address's failure is the one told: for localhost, the IPv4 loopback's.
  int failure = 0;
  for (const Endpoint& endpoint : endpoints) {
    const int fd = ConnectOne(endpoint, limit);
    if (fd >= 0) return fd;
    if (failure == 0) failure = errno;
  }
  if (failure == 0) failure = ECONNREFUSED;
  Fail(address, std::string("connect: ") + std::strerror(failure));
}

}  // namespace quarrigan
