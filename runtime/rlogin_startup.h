// rlogin's start-up as a server reads it: an empty string, the client's user name, the server's
// user name and the terminal type with its speed, each ended by a NUL byte. Read once, before the
// visit, within bounds of size; anything else is refused with a reason for the caller and the log.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quarrigan {

struct RloginStartup {
  std::string clientUser;
  std::string serverUser;
  std::string terminal;  // "ansi/38400": the type, then after a slash the speed
};

class RloginStartupReader {
 public:
  // A user name of a board's caller with its tag fits easily; 100 KB does not.
  static constexpr std::size_t kFieldLimit = 128;

  enum class State { kMore, kDone, kRefused };

  // Takes bytes up to the start-up's last NUL and returns how many it took; the bytes after it
  // are the caller's and stay unread.
  std::size_t Take(std::string_view bytes);

  State state() const { return state_; }
  const RloginStartup& startup() const { return startup_; }
  const std::string& reason() const { return reason_; }

 private:
  void Refuse(std::string reason);

  State state_ = State::kMore;
  int field_ = 0;  // 0 the empty string, then the three texts
  std::string text_;
  RloginStartup startup_;
  std::string reason_;
};

}  // namespace quarrigan
