// Raw-mode terminal keyboard: readiness-checked reads, decoded by the key decoder.
#include "runtime/posix/posix_keyboard.h"

#include <poll.h>
#include <termios.h>

#include <cerrno>

#include "runtime/posix/terminal_restore.h"

namespace quarrigan {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Reads are only made once poll() has said so, rather than through O_NONBLOCK: the terminal's
// open file is usually shared with standard output, and O_NONBLOCK there would make every
// other writer to stdout and stderr see EAGAIN.
void EnterRawMode(termios& settings) {
  settings.c_iflag &= ~tcflag_t(ICRNL | INLCR | IGNCR | IXON | ISTRIP | BRKINT | PARMRK);
  settings.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // The screen's bytes go out untouched: no line-end translation on every echoed key.
  settings.c_oflag &= ~tcflag_t(OPOST);
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
}

}  // namespace

PosixKeyboard::PosixKeyboard(int fd, KeyboardMode mode, std::chrono::milliseconds escapeWait)
    : fd_(fd), escapeWait_(escapeWait) {
  if (mode == KeyboardMode::kNever || fd < 0) return;
  const bool isTerminal = isatty(fd) == 1;
  reading_ = isTerminal || mode == KeyboardMode::kAlways;
  if (!isTerminal) return;

  termios saved{};
  if (tcgetattr(fd, &saved) != 0) return;
  restoreSlot_ = RegisterTerminalSettings(fd, saved);
  if (restoreSlot_ < 0) return;  // without a way back, the terminal is left as it is
  termios raw = saved;
  EnterRawMode(raw);
  if (tcsetattr(fd, TCSANOW, &raw) != 0) Stop();
}

PosixKeyboard::~PosixKeyboard() { Stop(); }

void PosixKeyboard::Stop() {
  RunTerminalRestore(restoreSlot_);
  restoreSlot_ = -1;
}

std::string PosixKeyboard::ReadKey() {
  if (!reading_) return {};
  // Asked again and again at every event point: nothing to read and nothing left is the rule.
  if (asked_ && !readable_ && decoder_.Empty()) return {};
  ReadAvailable();
  if (auto key = decoder_.Next(false)) return *key;

  const auto deadline = SteadyClock::now() + escapeWait_;
  while (reading_ && decoder_.PendingSequence()) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    if (left <= 0) break;
    pollfd entry{fd_, POLLIN, 0};
    if (poll(&entry, 1, static_cast<int>(left)) <= 0) continue;  // time-out or signal
    readable_ = true;
    if (ReadAvailable()) {
      if (auto key = decoder_.Next(false)) return *key;
    }
  }
  return decoder_.Next(true).value_or(std::string{});
}

bool PosixKeyboard::StillReadable() {
  for (;;) {
    pollfd entry{fd_, POLLIN, 0};
    const int ready = poll(&entry, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready > 0 && (entry.revents & POLLNVAL) != 0) reading_ = false;
    return ready > 0 && reading_;
  }
}

bool PosixKeyboard::ReadAvailable() {
  // Nothing has been asked yet: one look of our own, for keys typed before the first wait.
  if (!asked_) {
    asked_ = true;
    readable_ = StillReadable();
  }
  bool got = false;
  char buffer[256];
  while (readable_ && reading_) {
    readable_ = false;
    // The terminal said it has something (or has hung up), so this read does not block.
    const ssize_t count = read(fd_, buffer, sizeof buffer);
    if (count > 0) {
      decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(count)));
      got = true;
      // A full buffer may have left more behind.
      if (static_cast<std::size_t>(count) == sizeof buffer) readable_ = StillReadable();
      continue;
    }
    if (count < 0 && errno == EINTR) {
      readable_ = true;
      continue;
    }
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // End of file or a hung-up terminal: nothing will come any more, so stop being waited on.
    reading_ = false;
  }
  return got;
}

}  // namespace quarrigan
