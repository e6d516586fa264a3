// Descriptors for tests of the POSIX layer: owned ends, pipes, socket pairs, and reading what
// the far end was sent.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "runtime/connection.h"
#include "runtime/posix/descriptor_read.h"
#include "runtime/posix/line_transport.h"

namespace quarrigan {

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void Reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Two connected ends, as a board and the door hold them.
struct SocketPair {
  SocketPair() {
    int ends[2] = {-1, -1};
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    door = std::make_unique<Descriptor>(ends[0]);
    caller = std::make_unique<Descriptor>(ends[1]);
  }
  std::unique_ptr<Descriptor> door;
  std::unique_ptr<Descriptor> caller;
};

struct Pipe {
  Pipe() {
    int ends[2] = {-1, -1};
    EXPECT_EQ(pipe(ends), 0);
    readEnd = std::make_unique<Descriptor>(ends[0]);
    writeEnd = std::make_unique<Descriptor>(ends[1]);
  }
  std::unique_ptr<Descriptor> readEnd;
  std::unique_ptr<Descriptor> writeEnd;
};

// Everything the descriptor gives until nothing more comes for quietMillis.
inline std::string Drain(int fd, int quietMillis = 100) {
  std::string received;
  char buffer[4096];
  pollfd entry{fd, POLLIN, 0};
  while (poll(&entry, 1, quietMillis) > 0) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count <= 0) break;
    received.append(buffer, static_cast<std::size_t>(count));
  }
  return received;
}

inline void Send(int fd, const std::string& bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// What has arrived on a line, taken in as after a wait that found its descriptor readable.
inline std::string ReadAll(Connection& line) {
  line.LookAtCarrier();
  std::string read;
  for (std::size_t before = 1; before != read.size();) {
    before = read.size();
    line.Read(read);
  }
  return read;
}

inline std::string ReadAll(LineTransport& line) {
  std::string read;
  line.LookAtCarrier(read, kInputLookLimit);
  for (std::size_t before = 1; before != read.size();) {
    before = read.size();
    line.Read(read, kInputLookLimit);
  }
  return read;
}

}  // namespace quarrigan
