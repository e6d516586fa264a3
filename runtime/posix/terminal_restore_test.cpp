// Terminal restores: run once, on demand, at exit and on a fatal signal.
#include "runtime/posix/terminal_restore.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "testing/test_pty.h"

namespace quarrigan {
namespace {

// Catches what a restore writes. Reading meets the end only when every copy of the write end is
// closed, including the one a forked child holds, so Drain returns after the child has ended. A
// pipe that could not be made holds -1 twice, and closing skips those.
class Pipe {
 public:
  Pipe() {
    if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
  }
  ~Pipe() {
    CloseWrite();
    if (fds_[0] >= 0) close(fds_[0]);
  }
  int Read() const { return fds_[0]; }
  int Write() const { return fds_[1]; }
  void CloseWrite() {
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }
  // Everything until the write end is closed everywhere.
  std::string Drain() {
    CloseWrite();
    std::string text;
    char buffer[256];
    for (ssize_t got; (got = read(fds_[0], buffer, sizeof buffer)) > 0;) {
      text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
  }

 private:
  int fds_[2];
};

TEST(TerminalRestore, BytesAreWrittenOnceWhenRun) {
  Pipe pipe;
  const int slot = RegisterTerminalBytes(pipe.Write(), "\x1b[?1049l");
  ASSERT_GE(slot, 0);
  RunTerminalRestore(slot);
  // The first run freed the slot, so this call and the one for all slots find nothing pending.
  RunTerminalRestore(slot);
  RunAllTerminalRestores();
  EXPECT_EQ(pipe.Drain(), "\x1b[?1049l");
}

TEST(TerminalRestore, TooLongBytesAreRefused) {
  EXPECT_EQ(RegisterTerminalBytes(1, std::string(kMaxRestoreBytes + 1, 'x')), -1);
}

TEST(TerminalRestore, SettingsArePutBack) {
  TestPty pty;
  ASSERT_TRUE(pty.Ok());
  termios saved{};
  ASSERT_EQ(tcgetattr(pty.Slave(), &saved), 0);
  // Echo must be on at the start, or finding it on at the end would prove nothing.
  ASSERT_NE(saved.c_lflag & ECHO, 0u);
  const int slot = RegisterTerminalSettings(pty.Slave(), saved);
  ASSERT_GE(slot, 0);

  termios raw = saved;
  raw.c_lflag &= ~tcflag_t(ECHO | ICANON);
  ASSERT_EQ(tcsetattr(pty.Slave(), TCSANOW, &raw), 0);
  RunTerminalRestore(slot);

  termios now{};
  ASSERT_EQ(tcgetattr(pty.Slave(), &now), 0);
  EXPECT_NE(now.c_lflag & ECHO, 0u);
  EXPECT_NE(now.c_lflag & ICANON, 0u);
}

// In a child process: registers the bytes, then ends the way given.
struct Ending {
  const char* name;
  void (*end)();
  int signal;  // 0: a normal exit with status 0
};

const Ending kEndings[] = {
    {"exit", [] { std::exit(0); }, 0},
    {"abort", [] { std::abort(); }, SIGABRT},
    {"SIGSEGV", [] { raise(SIGSEGV); }, SIGSEGV},
    {"SIGFPE", [] { raise(SIGFPE); }, SIGFPE},
    {"SIGBUS", [] { raise(SIGBUS); }, SIGBUS},
    {"SIGILL", [] { raise(SIGILL); }, SIGILL},
};

TEST(TerminalRestore, RunsOnEveryWayOutAndKeepsTheSignal) {
  for (const Ending& ending : kEndings) {
    Pipe pipe;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child has its own copy of the slots, so this registration does not reach the parent or
      // the next round.
      RegisterTerminalBytes(pipe.Write(), "restored");
      ending.end();
      // Reached only if the ending returned. _exit runs no atexit hook, and status 99 fails the
      // checks below.
      _exit(99);
    }
    // Also closes the parent's write end; otherwise the read would wait forever after the child
    // has gone.
    const std::string written = pipe.Drain();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(written, "restored") << ending.name;
    if (ending.signal == 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ending.name;
    } else {
      // A child that exited instead of being killed counts as signal 0, which differs from each
      // signal expected here.
      EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, ending.signal) << ending.name;
    }
  }
}

}  // namespace
}  // namespace quarrigan
