// The door's own connection to a board's listener: which addresses it takes and what it says
// of those it cannot reach.
#include "runtime/posix/tcp_connect.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "runtime/endings.h"
#include "runtime/error_numbers.h"
#include "testing/descriptors.h"

namespace quarrigan {
namespace {

// A board's listener on a loopback address and a port the kernel chose; listening is false
// where the machine has no such address (no IPv6).
struct Listener {
  explicit Listener(int family, bool listen = true, std::uint16_t wanted = 0)
      : socket(::socket(family, SOCK_STREAM, 0)) {
    sockaddr_storage address{};
    socklen_t length;
    if (family == AF_INET) {
      auto* ipv4 = reinterpret_cast<sockaddr_in*>(&address);
      ipv4->sin_family = AF_INET;
      ipv4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      ipv4->sin_port = htons(wanted);
      length = sizeof(sockaddr_in);
    } else {
      const int on = 1;
      setsockopt(socket.get(), IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
      auto* ipv6 = reinterpret_cast<sockaddr_in6*>(&address);
      ipv6->sin6_family = AF_INET6;
      ipv6->sin6_addr = in6addr_loopback;
      ipv6->sin6_port = htons(wanted);
      length = sizeof(sockaddr_in6);
    }
    if (bind(socket.get(), reinterpret_cast<sockaddr*>(&address), length) != 0) return;
    if (listen && ::listen(socket.get(), 4) != 0) return;
    getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&address)->sin_port
                                   : reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    listening = listen;
  }
  Descriptor socket;
  std::uint16_t port = 0;
  bool listening = false;
};

std::string FailureOf(const std::string& address) {
  try {
    Descriptor connected(ConnectTo(address, std::chrono::milliseconds(2000)));
  } catch (const RuntimeFailure& failure) {
    EXPECT_EQ(failure.number, kErrorDeviceIo) << address;
    return failure.detail;
  }
  return "(connected)";
}

// The door's end is the board's accepted call: bytes written on it arrive there, and it is
// handed on as a board hands a socket over (blocking, closed on exec).
void ExpectConnected(const Listener& listener, const std::string& address) {
  SCOPED_TRACE(address);
  Descriptor door(ConnectTo(address, std::chrono::milliseconds(2000)));
  Descriptor board(accept(listener.socket.get(), nullptr, nullptr));
  ASSERT_GE(board.get(), 0);
  EXPECT_EQ(fcntl(door.get(), F_GETFL) & O_NONBLOCK, 0);
  EXPECT_NE(fcntl(door.get(), F_GETFD) & FD_CLOEXEC, 0);
  Send(door.get(), "hello");
  door.Reset();
  EXPECT_EQ(Drain(board.get()), "hello");
}

TEST(ConnectTo, NumericAddressesAndLocalhostReachTheListener) {
  Listener ipv4(AF_INET);
  ASSERT_TRUE(ipv4.listening);
  const std::string port4 = std::to_string(ipv4.port);
  for (const std::string host : {"127.0.0.1", "[127.0.0.1]", "localhost", "LocalHost"}) {
    ExpectConnected(ipv4, host + ":" + port4);
  }

  Listener ipv6(AF_INET6);
  if (!ipv6.listening) GTEST_SKIP() << "no IPv6 loopback here";
  const std::string port6 = std::to_string(ipv6.port);
  for (const std::string host : {"[::1]", "::1", "[::1%lo]", "[0:0:0:0:0:0:0:1]"}) {
    ExpectConnected(ipv6, host + ":" + port6);
  }
  // localhost goes on to ::1 when nothing listens on 127.0.0.1 at that port (held here, so
  // that nothing else can listen there meanwhile).
  Listener held(AF_INET, false, ipv6.port);
  if (held.port == ipv6.port) ExpectConnected(ipv6, "localhost:" + port6);
}

TEST(ConnectTo, SaysWhyAnAddressIsNotTaken) {
  struct Case {
    std::string address;
    std::string detail;
  };
  const std::string notHostPort = ": connect: not HOST:PORT";
  const Case cases[] = {
      {"", notHostPort},
      {"4000", notHostPort},
      {":4000", notHostPort},
      {"127.0.0.1:", notHostPort},
      {"127.0.0.1:0", notHostPort},
      {"127.0.0.1:65536", notHostPort},
      {"127.0.0.1:4o00", notHostPort},
      {"127.0.0.1:+400", notHostPort},
      {"127.0.0.1:99999999999999999999", notHostPort},
      {"[::1%nosuchif9]:4000", ": resolve: no network interface nosuchif9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureOf(c.address), c.address + c.detail);
  }
}

TEST(ConnectTo, ARefusedCallNamesTheAddress) {
  // A port bound but not listening: nothing there takes the call.
  Listener closed(AF_INET, false);
  ASSERT_NE(closed.port, 0);
  const std::string port = std::to_string(closed.port);
  EXPECT_EQ(FailureOf("127.0.0.1:" + port), "127.0.0.1:" + port + ": connect: Connection refused");
  // localhost tells what its IPv4 loopback said, whatever ::1 says after it.
  EXPECT_EQ(FailureOf("localhost:" + port), "localhost:" + port + ": connect: Connection refused");
}

TEST(ConnectTo, OtherHostNamesAreLookedUpOnlyInABuildThatCanDoIt) {
  if (ConnectLooksUpHostNames()) {
    // A name under .invalid never resolves.
    EXPECT_EQ(FailureOf("nosuch.invalid:4000").rfind("nosuch.invalid:4000: resolve: ", 0), 0u);
    return;
  }
  const std::string refused =
      ": resolve: give a numeric address or localhost (this build looks no host names up)";
  // 127.1 is a number to the C library's lookup, but not an address written in full.
  for (const std::string address : {"bbs.example.net:4000", "127.1:4000", "localhost.:4000"}) {
    EXPECT_EQ(FailureOf(address), address + refused);
  }
}

}  // namespace
}  // namespace quarrigan
