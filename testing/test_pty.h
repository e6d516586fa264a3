// A pseudo-terminal pair for tests of code that needs a real tty.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace quarrigan {

// The slave stands for the sysop's terminal; the test plays the terminal on the master.
class TestPty {
 public:
  TestPty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const char* name = ptsname(master_);
    if (name != nullptr) slave_ = open(name, O_RDWR | O_NOCTTY);
  }
  ~TestPty() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  TestPty(const TestPty&) = delete;
  TestPty& operator=(const TestPty&) = delete;

  bool Ok() const { return master_ >= 0 && slave_ >= 0; }
  int Master() const { return master_; }
  int Slave() const { return slave_; }

  // Types on the terminal's keyboard.
  void Type(const std::string& bytes) const {
    [[maybe_unused]] ssize_t written = write(master_, bytes.data(), bytes.size());
  }

  // What the terminal has been sent: reads until nothing more comes for quietMillis.
  std::string Shown(int quietMillis = 50) const {
    std::string text;
    char buffer[4096];
    for (;;) {
      pollfd entry{master_, POLLIN, 0};
      if (poll(&entry, 1, quietMillis) <= 0 || (entry.revents & POLLIN) == 0) return text;
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) return text;
      text.append(buffer, static_cast<std::size_t>(got));
    }
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

}  // namespace quarrigan
