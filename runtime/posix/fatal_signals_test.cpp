// The fatal-signal handler: the crash's entry in the error log, and what it runs after it.
#include "runtime/posix/fatal_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/posix/terminal_restore.h"

namespace quarrigan {
namespace {

long long UtcSeconds(int year, int month, int day, int hour, int minute, int second) {
  std::tm utc{};
  utc.tm_year = year - 1900;
  utc.tm_mon = month - 1;
  utc.tm_mday = day;
  utc.tm_hour = hour;
  utc.tm_min = minute;
  utc.tm_sec = second;
  return static_cast<long long>(timegm(&utc));
}

std::string Entry(const CrashFacts& facts) {
  char out[512];
  return std::string(out, FormatCrashEntry(facts, out, sizeof out));
}

// The local date and time from the UTC time and the clock's offset, across the edges of days,
// months, leap years and the epoch, without any library call.
TEST(FatalSignals, TheEntryIsTheClassicLineAndTheSignalWithWhatTheVisitDid) {
  const struct {
    long long utc;
    long offset;
    int signalNumber;
    const char* doing;
    const char* expected;
  } cases[] = {
      {UtcSeconds(2026, 12, 22, 13, 30, 5), 3600, SIGSEGV, "turn 3",
       "Quarrigan ERROR 75 on 12-22-2026 at 14:30:05\r\n"
       "  fatal signal 11 (SIGSEGV) while turn 3\r\n"},
      {UtcSeconds(2027, 1, 1, 2, 0, 0), -5 * 3600, SIGABRT, "menu",
       "Quarrigan ERROR 75 on 12-31-2026 at 21:00:00\r\n"
       "  fatal signal 6 (SIGABRT) while menu\r\n"},
      {UtcSeconds(2024, 2, 29, 23, 59, 59), 0, SIGBUS, "",
       "Quarrigan ERROR 75 on 02-29-2024 at 23:59:59\r\n"
       "  fatal signal 7 (SIGBUS) while starting\r\n"},
      {UtcSeconds(2100, 3, 1, 0, 0, 0), 0, SIGFPE, "leaving",
       "Quarrigan ERROR 75 on 03-01-2100 at 00:00:00\r\n"
       "  fatal signal 8 (SIGFPE) while leaving\r\n"},
      {0, -3600, SIGILL, "title",
       "Quarrigan ERROR 75 on 12-31-1969 at 23:00:00\r\n"
       "  fatal signal 4 (SIGILL) while title\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Entry({"Quarrigan", c.signalNumber, c.doing, c.utc, c.offset}), c.expected);
  }
  // A buffer too small takes what fits, no more.
  char small[10];
  EXPECT_EQ(FormatCrashEntry({"Quarrigan", SIGSEGV, "menu", 0, 0}, small, sizeof small), 10u);
  EXPECT_EQ(std::string(small, 10), "Quarrigan ");
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// In a child process, as the door would be: the entry is appended, the console socket's file
// removed, the terminal restored, and the child still dies of its signal.
TEST(FatalSignals, ACrashLogsRemovesRestoresAndKeepsTheSignal) {
  char folderPattern[] = "/tmp/quarrigan-crash-XXXXXX";
  ASSERT_NE(mkdtemp(folderPattern), nullptr);
  const std::string folder = folderPattern;
  const std::string log = folder + "/Quarr.Err";
  const std::string socketFile = folder + "/node-1.sock";
  for (const int signalNumber : {SIGSEGV, SIGABRT, SIGINT}) {
    std::ofstream(log, std::ios::binary) << "earlier entry\r\n";
    std::ofstream(socketFile) << "";
    int restored[2];
    ASSERT_EQ(pipe(restored), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(restored[0]);
      ReportCrashesIn(log, "Quarrigan");
      SetCrashDoing("turn 2");
      SetCrashDoing("turn 3");
      RemoveOnFatalSignal(open(folder.c_str(), O_RDONLY | O_DIRECTORY), "node-1.sock");
      RegisterTerminalBytes(restored[1], "restored");
      raise(signalNumber);
      _exit(99);
    }
    close(restored[1]);
    std::string written;
    char buffer[64];
    for (ssize_t got; (got = read(restored[0], buffer, sizeof buffer)) > 0;) {
      written.append(buffer, static_cast<std::size_t>(got));
    }
    close(restored[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, signalNumber);
    EXPECT_EQ(written, "restored") << signalNumber;
    struct stat gone {};
    EXPECT_NE(stat(socketFile.c_str(), &gone), 0) << signalNumber;
    const std::string entries = ReadAll(log);
    if (signalNumber == SIGINT) {
      // Sent from outside, not a crash: nothing to report.
      EXPECT_EQ(entries, "earlier entry\r\n");
    } else {
      const std::string signalText = signalNumber == SIGSEGV ? "11 (SIGSEGV)" : "6 (SIGABRT)";
      EXPECT_EQ(entries.rfind("earlier entry\r\nQuarrigan ERROR 75 on ", 0), 0u) << entries;
      EXPECT_NE(entries.find("\r\n  fatal signal " + signalText + " while turn 3\r\n"),
                std::string::npos)
          << entries;
    }
  }
  std::remove(log.c_str());
  rmdir(folder.c_str());
}

}  // namespace
}  // namespace quarrigan
