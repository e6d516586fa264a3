// The caller's connection made by the door itself: the board listens for this call (often on
// the loopback address) and the door connects to it.
#pragma once

#include <chrono>
#include <string>

namespace quarrigan {

inline constexpr std::chrono::milliseconds kConnectLimit{10'000};

// Connects to "HOST:PORT" ("[HOST]:PORT" for an IPv6 address) and returns the connected
// socket. HOST is a numeric IPv4 or IPv6 address (a link-local one with its "%interface") or
// localhost, which is tried on 127.0.0.1 and then on ::1; those are read without the C
// library's host lookup. Other names are looked up only where ConnectLooksUpHostNames() says
// so, a build against the shared C library. A failure is a comm port error (57) whose detail
// names the address and the system's message, such as
// "127.0.0.1:4000: connect: Connection refused".
int ConnectTo(const std::string& address, std::chrono::milliseconds limit = kConnectLimit);

// Whether ConnectTo looks host names other than localhost up, or refuses them.
bool ConnectLooksUpHostNames();

}  // namespace quarrigan
