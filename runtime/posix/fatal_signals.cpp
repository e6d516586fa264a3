// The fatal-signal handler and what it needs, kept in static storage.
#include "runtime/posix/fatal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "runtime/posix/terminal_restore.h"

namespace quarrigan {

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGINT, SIGQUIT};
// The generic error number: a crash is no failure of a file or the line.
constexpr const char* kCrashNumber = " ERROR 75 on ";
constexpr mode_t kNewFileMode = 0666;  // before the umask, as the door's own files

// A socket's name is never longer.
constexpr std::size_t kMaxRemovalPath = 108;
char removalPath[kMaxRemovalPath] = {};
volatile sig_atomic_t removalFolder = AT_FDCWD;

char errorLogPath[PATH_MAX] = {};
char title[64] = {};
// Two copies of what the visit is doing: the one not shown is written, then shown, so that a
// crash in the middle of a change still finds a whole text.
constexpr std::size_t kMaxDoing = 128;
char doingTexts[2][kMaxDoing] = {};
std::atomic<int> shownDoing{0};
std::atomic<long> utcOffset{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<long>::is_always_lock_free);

bool installed = false;
// A crash by stack overflow needs a stack of its own for the handler.
alignas(16) std::array<char, 64 * 1024> handlerStack;

// Appends to a fixed buffer, cutting at its end.
class Appender {
 public:
  Appender(char* out, std::size_t room) : out_(out), room_(room) {}
  void Text(std::string_view text) {
    for (char c : text) Char(c);
  }
  void Char(char c) {
    if (length_ < room_) out_[length_++] = c;
  }
  void Digits(long long value, int width) {
    char digits[24];
    int count = 0;
    const bool negative = value < 0;
    unsigned long long left = negative ? 0ULL - static_cast<unsigned long long>(value)
                                       : static_cast<unsigned long long>(value);
    do {
      digits[count++] = static_cast<char>('0' + left % 10);
      left /= 10;
    } while (left > 0 && count < static_cast<int>(sizeof digits));
    if (negative) Char('-');
    for (int pad = count; pad < width; ++pad) Char('0');
    while (count > 0) Char(digits[--count]);
  }
  std::size_t Length() const { return length_; }

 private:
  char* out_;
  std::size_t room_;
  std::size_t length_ = 0;
};

const char* SignalName(int signalNumber) {
  switch (signalNumber) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    case SIGABRT:
      return "SIGABRT";
    default:
      return "signal";
  }
}

// The civil date of a day counted from 1970-01-01 (Howard Hinnant's algorithm): no library
// call, so that it may run in the handler.
struct CivilDate {
  long long year;
  int month;
  int day;
};
CivilDate DateOfDay(long long days) {
  const long long z = days + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long dayOfEra = z - era * 146097;
  const long long yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long monthFromMarch = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  const int month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

bool IsCrash(int signalNumber) {
  for (int crash : kCrashSignals) {
    if (crash == signalNumber) return true;
  }
  return false;
}

void AppendCrashEntry(int signalNumber) {
  if (errorLogPath[0] == '\0') return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const char* doing = doingTexts[shownDoing.load()];
  char entry[512];
  const std::size_t length =
      FormatCrashEntry({title, signalNumber, std::string_view(doing, strnlen(doing, kMaxDoing)),
                        now.tv_sec, utcOffset.load()},
                       entry, sizeof entry);
  const int fd = open(errorLogPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kNewFileMode);
  if (fd < 0) return;
  // One write, as every entry: O_APPEND puts it whole at the end.
  const ssize_t written = write(fd, entry, length);
  static_cast<void>(written);
  close(fd);
}

void OnFatalSignal(int signalNumber) {
  const int savedErrno = errno;
  if (IsCrash(signalNumber)) AppendCrashEntry(signalNumber);
  if (removalPath[0] != '\0') unlinkat(removalFolder, removalPath, 0);
  RunAllTerminalRestores();
  errno = savedErrno;
  // SA_RESETHAND has put back the default action; the raised signal is delivered on return.
  raise(signalNumber);
}

void CopyText(std::string_view text, char* out, std::size_t room) {
  const std::size_t length = text.size() < room ? text.size() : room - 1;
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
}

long LocalUtcOffset() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

}  // namespace

void InstallFatalSignalHandler() {
  if (installed) return;
  installed = true;
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
    stack_t own{};
    own.ss_sp = handlerStack.data();
    own.ss_size = handlerStack.size();
    sigaltstack(&own, nullptr);
  }
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_ONSTACK;
  for (int signalNumber : kFatalSignals) {
    struct sigaction previous {};
    sigaction(signalNumber, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) continue;
    sigaction(signalNumber, &action, nullptr);
  }
}

void RemoveOnFatalSignal(int folder, const std::string& name) {
  if (name.size() >= kMaxRemovalPath) return;
  removalPath[0] = '\0';
  removalFolder = folder;
  std::memcpy(removalPath, name.c_str(), name.size() + 1);
  InstallFatalSignalHandler();
}

void ForgetRemovalOnSignal() { removalPath[0] = '\0'; }

void ReportCrashesIn(const std::string& path, std::string_view titleText) {
  if (path.size() >= sizeof errorLogPath) return;
  CopyText(titleText, title, sizeof title);
  utcOffset.store(LocalUtcOffset());
  std::memcpy(errorLogPath, path.c_str(), path.size() + 1);
  InstallFatalSignalHandler();
}

void SetCrashDoing(std::string_view doing) {
  const int hidden = 1 - shownDoing.load();
  CopyText(doing, doingTexts[hidden], kMaxDoing);
  shownDoing.store(hidden);
  utcOffset.store(LocalUtcOffset());
}

std::size_t FormatCrashEntry(const CrashFacts& facts, char* out, std::size_t room) {
  const long long local = facts.secondsSinceEpoch + facts.utcOffsetSeconds;
  const long long days = (local >= 0 ? local : local - 86399) / 86400;
  const long long second = local - days * 86400;
  const CivilDate date = DateOfDay(days);
  Appender entry(out, room);
  entry.Text(facts.title);
  entry.Text(kCrashNumber);
  entry.Digits(date.month, 2);
  entry.Char('-');
  entry.Digits(date.day, 2);
  entry.Char('-');
  entry.Digits(date.year, 4);
  entry.Text(" at ");
  entry.Digits(second / 3600, 2);
  entry.Char(':');
  entry.Digits(second / 60 % 60, 2);
  entry.Char(':');
  entry.Digits(second % 60, 2);
  entry.Text("\r\n  fatal signal ");
  entry.Digits(facts.signalNumber, 0);
  entry.Text(" (");
  entry.Text(SignalName(facts.signalNumber));
  entry.Text(") while ");
  entry.Text(facts.doing.empty() ? std::string_view("starting") : facts.doing);
  entry.Text("\r\n");
  return entry.Length();
}

}  // namespace quarrigan
