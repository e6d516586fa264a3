// The program: wires the real platform around one door and runs the visit.
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/console_folder.h"
#include "console/console_socket.h"
#include "console/console_watcher.h"
#include "console/merged_keyboard.h"
#include "console/node_claim.h"
#include "door/driver.h"
#include "door/exit_door.h"
#include "door/folder_check.h"
#include "door/player_upkeep.h"
#include "door/rlogin_caller.h"
#include "door/score_report.h"
#include "door/start_door.h"
#include "reports/league.h"
#include "runtime/board_ports.h"
#include "runtime/command_line.h"
#include "runtime/cp437.h"
#include "runtime/error_numbers.h"
#include "runtime/input_bounds.h"
#include "runtime/platform.h"
#include "runtime/posix/board_setup.h"
#include "runtime/posix/caller_line.h"
#include "runtime/posix/fatal_signals.h"
#include "runtime/posix/file_trace.h"
#include "runtime/posix/poll_wait.h"
#include "runtime/posix/posix_file_system.h"
#include "runtime/posix/posix_keyboard.h"
#include "runtime/posix/rlogin_handshake.h"
#include "runtime/posix/signals.h"
#include "runtime/posix/system_clock.h"
#include "runtime/posix/terminal_renderer.h"
#include "runtime/screen.h"
#include "runtime/text.h"
#include "visit/door.h"

namespace {

using namespace quarrigan;

// What the console showed, as plain lines: after a failure the sysop can still read it, on the
// terminal given back or in the board's log of the door's output.
void PrintConsoleText(const Screen& screen) {
  // Every row written, and the empty ones above the cursor.
  int lastRow = screen.CursorRow() - 1;
  for (int row = 1; row <= Screen::kRows; ++row) {
    if (!screen.TrimmedRowText(row).empty()) lastRow = std::max(lastRow, row);
  }
  std::string text;
  for (int row = 1; row <= lastRow; ++row) {
    text += Cp437TextToUtf8(screen.TrimmedRowText(row)) + "\n";
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
}

// Whether two descriptors are the same file: the same device and inode.
bool SameFile(int first, int second) {
  struct stat a {};
  struct stat b {};
  if (first < 0 || second < 0 || fstat(first, &a) != 0 || fstat(second, &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The caller's line, knowing once it is open whether standard error is that same file (a
// board's pty, or the caller's socket handed over as standard error too).
class CallerLineOfTheVisit : public CallerLine {
 public:
  using CallerLine::CallerLine;

  void Open(const std::string& deviceText) override {
    CallerLine::Open(deviceText);
    LookAtStandardError();
  }
  void OpenSocket(int descriptor) override {
    CallerLine::OpenSocket(descriptor);
    LookAtStandardError();
  }
  bool IsStandardError() const { return isStandardError_; }

 private:
  void LookAtStandardError() { isStandardError_ = SameFile(PollDescriptor(), STDERR_FILENO); }

  bool isStandardError_ = false;
};

// Standard error is the sysop's unless it reaches the caller: the caller on standard I/O (a
// board that copies the door's standard error onto the caller's screen), or standard error
// being the caller's own line. The error log holds every failure's detail for the sysop anyway.
bool StandardErrorIsTheSysops(const LaunchOptions& options, const CallerLineOfTheVisit& line) {
  return !options.standardStreams && !line.IsStandardError();
}

// The visit's line in the sysop's listing of the running visits.
VisitSummary SummaryOf(const Door& door) {
  VisitSummary summary;
  summary.caller = door.userName;
  summary.minutesLeft = std::to_string(door.minutesLeft);
  summary.doing = door.doing.empty() ? "starting" : door.doing;
  summary.since = door.doingSince;
  return summary;
}

// How the visit ended, for a sysop who watched it.
std::string EndingOf(const Door& door, int status) {
  const std::string reason = ExitReasonText(door);
  if (!reason.empty()) return reason;
  if (door.trapEntered) return "a run-time error";
  return status == 0 ? "" : "exit status " + std::to_string(status);
}

// A door game server's visit before the door starts: the connection taken off the standard
// streams (inetd hands it over as all three), the board known by the port it came on (or
// --board), the start-up read, and the board's folder entered.
struct RloginVisit {
  int connection = -1;
  std::string serverFolder;  // absolute, since the visit runs in the board's folder
  std::string board;
  CallerInfo caller;
  std::unique_ptr<NodeClaim> node;
};

constexpr const char* kRloginLogName = "rlogin.log";

int LocalPort(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  if (address.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  }
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  }
  return 0;
}

// A line in the server folder's log, which every board's sysop can read; standard error when
// the log cannot be written.
void LogRlogin(const RloginVisit& visit, const std::string& text) {
  SystemClock clock;
  const std::string line = clock.DateText() + " " + clock.TimeText() + " board " +
                           (visit.board.empty() ? "?" : visit.board) + ": " + text;
  try {
    PosixFileSystem(visit.serverFolder).AppendFile(kRloginLogName, line + "\r\n");
  } catch (const RuntimeFailure& failure) {
    std::fprintf(stderr, "quarrigan: %s\n%s\n", line.c_str(),
                 FailureReport(failure.number, failure.detail).c_str());
  }
}

int RefuseRlogin(const RloginVisit& visit, const std::string& reason) {
  RefuseRloginStartup(visit.connection, "quarrigan: refused: " + reason);
  LogRlogin(visit, "refused: " + reason);
  return 1;
}

// Leaves the standard streams on /dev/null where they are the caller's connection, so that
// no message meant for the sysop reaches the caller.
int TakeConnection(const LaunchOptions& options) {
  if (options.socketDescriptor) return *options.socketDescriptor;
  const int connection = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
  if (connection < 0) return -1;
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) return connection;
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (SameFile(fd, connection)) dup2(null, fd);
  }
  close(null);
  return connection;
}

// An exit status when the visit is refused; nothing when the door is to play it.
std::optional<int> StartRloginVisit(LaunchOptions& options, RloginVisit& visit) {
  std::error_code error;
  visit.serverFolder = std::filesystem::absolute(options.serverFolder, error).lexically_normal();
  visit.connection = TakeConnection(options);
  if (visit.connection < 0) {
    std::perror("quarrigan: rlogin connection");
    return 1;
  }
  if (chdir(visit.serverFolder.c_str()) != 0) {
    RefuseRloginStartup(visit.connection, "quarrigan: refused: the server is not set up");
    std::fprintf(stderr, "quarrigan: %s: %s\n", visit.serverFolder.c_str(), std::strerror(errno));
    return 1;
  }
  std::string portsText;
  try {
    portsText = PosixFileSystem(".").ReadFile(kBoardPortsName, kBoardPortsLimit);
  } catch (const RuntimeFailure&) {
    // No ports file: only a board named on the command line is known.
  }
  if (!options.board.empty()) {
    visit.board = options.board;
    if (!ValidBoardTag(visit.board)) {
      visit.board.clear();
      return RefuseRlogin(visit, "--board=" + CleanCallerName(options.board) + " is no board tag");
    }
  } else {
    const int port = LocalPort(visit.connection);
    const std::optional<BoardPort> board = BoardOfPort(ParseBoardPorts(portsText), port);
    if (!board) return RefuseRlogin(visit, "no board listens on port " + std::to_string(port));
    visit.board = board->tag;
  }
  const RloginHandshake handshake = ReadRloginStartup(visit.connection);
  if (!handshake.complete) return RefuseRlogin(visit, handshake.refusal);
  RloginCaller caller = RloginCallerOf(handshake.startup, visit.board, options.minutes);
  if (!caller.accepted) return RefuseRlogin(visit, caller.refusal);
  const std::string folder = std::string(kBoardsFolder) + "/" + visit.board;
  if (chdir(folder.c_str()) != 0) {
    return RefuseRlogin(visit, "board " + visit.board + " has no folder " + folder);
  }
  if (!AnswerRloginStartup(visit.connection)) return 0;  // the caller is gone already
  visit.node = std::make_unique<NodeClaim>(kConsoleFolder);
  caller.info.node = visit.node->Node();
  visit.caller = caller.info;
  options.socketDescriptor = visit.connection;
  options.standardStreams = false;
  // The door plays a caller's visit for any command line but LOCAL.
  if (options.commandLine.empty() || options.commandLine == "LOCAL") options.commandLine = "RLOGIN";
  return std::nullopt;
}

// The boards' folders as they are now: a board added while this visit ran counts too.
std::vector<std::string> BoardTags(const std::string& serverFolder) {
  std::vector<std::string> tags;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator(serverFolder + "/" + kBoardsFolder, error)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory(error) && ValidBoardTag(name)) tags.push_back(name);
  }
  std::sort(tags.begin(), tags.end());
  return tags;
}

std::int64_t WallNanos() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void WriteLeagueAfterVisit(const RloginVisit& visit) {
  // The visit's save is done: the time after it, for the league's writers to compare.
  const std::int64_t savedAt = WallNanos();
  try {
    PosixFileSystem files(visit.serverFolder);
    WriteLeague(files, BoardTags(visit.serverFolder), SystemClock().DateText(), savedAt, WallNanos);
  } catch (const RuntimeFailure& failure) {
    LogRlogin(visit, "league not written: " + FailureReport(failure.number, failure.detail));
  }
}

// A tool's texts, written whole.
int Report(const ToolResult& result) {
  std::fwrite(result.output.data(), 1, result.output.size(), stdout);
  std::fwrite(result.error.data(), 1, result.error.size(), stderr);
  return result.status;
}

// The check and the upkeep work on a door of their own in the current folder, on the real
// files and clock; they read no key, open no line and draw nothing.
int RunSysopTool(const LaunchOptions& options) {
  SystemClock clock;
  Screen screen;
  CallerLine callerLine(options);
  PosixKeyboard keyboard(STDIN_FILENO, KeyboardMode::kNever);
  PollWait wait(clock, -1, callerLine, [] {});
  PosixFileSystem files(".");
  Platform platform{screen, keyboard, callerLine, clock, files, wait};
  Door door(platform);
  door.commandLine = options.commandLine;
  door.launch = options;
  if (options.check) {
    std::vector<Finding> findings = CheckDoorFolder(door);
    // A visit makes its console folder and closes it to others; one it cannot use only leaves
    // the visit without --who and --watch.
    ConsoleFolder folder;
    if (!folder.OpenToLook(kConsoleFolder) && !folder.Missing()) {
      findings.push_back({false, folder.Problem() + "; visits run without --who and --watch "
                                                    "until it is a folder of the door's user"});
    }
    return Report(FolderCheckReport(findings));
  }
  if (options.removePlayer) return Report(RemovePlayer(door, *options.removePlayer));
  return Report(StartNewMonth(door));
}

}  // namespace

int main(int argc, char** argv) {
  LaunchOptions options = ParseLaunchOptions({argv + 1, argv + argc});
  // Before anything else, so that asking for the version touches no file and no terminal.
  if (options.version && options.error.empty()) {
    std::printf("%s %s\n", kTitleText, kVersionText);
    return 0;
  }
  if (options.help || !options.error.empty()) {
    if (!options.error.empty()) std::fprintf(stderr, "quarrigan: %s\n", options.error.c_str());
    std::fputs(LaunchUsage().c_str(), options.help ? stdout : stderr);
    return options.help ? 0 : 2;
  }
  // The sysop's console programs: they never start a visit.
  if (options.who) return RunWho(kConsoleFolder, stdout);
  if (options.watch) return RunWatch(kConsoleFolder, options.watchNode);
  if (options.addBoard) return AddBoard(options.serverFolder, *options.addBoard, stdout, stderr);
  if (options.scoresFormat && options.league) {
    PosixFileSystem serverFiles(options.serverFolder);
    return Report(LeagueReport(serverFiles, BoardTags(options.serverFolder),
                               SystemClock().DateText(), *options.scoresFormat));
  }
  if (options.scoresFormat) {
    PosixFileSystem files(".");
    return Report(ScoreReport(files, *options.scoresFormat, options.allPlayers));
  }
  if (options.check || options.removePlayer || options.newMonth) return RunSysopTool(options);
  // Opened here, so that a relative path is where the board started the door.
  std::unique_ptr<FileTrace> fileTrace;
  if (options.tracePath) {
    std::string error;
    fileTrace = FileTrace::Open(*options.tracePath, error);
    if (!fileTrace) {
      std::fprintf(stderr, "quarrigan: --trace: %s\n", error.c_str());
      return 2;
    }
  }
  Trace& trace = fileTrace ? *fileTrace : NoTrace();
  InstallHangupSignals();
  RloginVisit rlogin;
  if (options.rlogin) {
    if (const std::optional<int> refused = StartRloginVisit(options, rlogin)) return *refused;
  }

  // With the caller on standard input and output, the door has no local console to draw.
  const bool localConsole = !options.standardStreams && !options.rlogin;
  SystemClock clock;
  Screen screen;
  CallerLineOfTheVisit callerLine(options);
  callerLine.SetTrace(trace);
  PosixKeyboard keyboard(STDIN_FILENO,
                         localConsole ? KeyboardMode::kWhenTty : KeyboardMode::kNever);
  TerminalRenderer renderer(screen, STDOUT_FILENO);
  if (localConsole && !options.commandLine.empty()) renderer.Start();
  PosixFileSystem files(".");
  files.SetTrace(trace);
  // A crash is logged as a failure is, with what the visit was doing (kept up to date below).
  ReportCrashesIn(files.Resolve(kErrorLogName), kTitleText);
  // The console socket is made the first time the wait sends output (at a wait, or an echo),
  // when start-up has read which node this is.
  // On a terminal (the sysop's screen, or a caller's on a board's pty) its messages would be
  // drawn into the visit: they wait for the end. A log file or pipe gets them at once.
  std::vector<std::string> consoleMessages;
  ConsoleSocket console(screen, kConsoleFolder, [&](const std::string& message) {
    if (!StandardErrorIsTheSysops(options, callerLine)) return;
    const std::string line = "quarrigan: console: " + message + "\n";
    if (isatty(STDERR_FILENO) == 1) {
      consoleMessages.push_back(line);
    } else {
      std::fputs(line.c_str(), stderr);
    }
  });
  bool consoleTried = !options.console;
  const Door* visit = nullptr;
  PollWait wait(
      clock, [&keyboard] { return keyboard.Descriptor(); }, callerLine,
      [&] {
        renderer.Flush();
        if (!consoleTried && visit) {
          consoleTried = true;
          console.Open(visit->callerInfo.node);
        }
        console.Flush();
      });
  wait.SetKeyboardReady([&keyboard] { keyboard.MarkReadable(); });
  wait.AddDescriptor([&console] { return console.Descriptor(); },
                     [&console](short) { console.Ready(); });
  // A resize wakes the wait; the flush before the next one redraws.
  wait.AddDescriptor([&renderer] { return renderer.ResizeDescriptor(); }, [](short) {});
  MergedKeyboard keys(keyboard, console);
  Platform platform{screen, keys, callerLine, clock, files, wait, trace};

  Door door(platform);
  door.doingChanged = [](const std::string& doing) { SetCrashDoing(doing); };
  door.commandLine = options.commandLine;
  door.launch = options;
  if (options.rlogin) door.givenCaller = rlogin.caller;
  visit = &door;
  console.SetSummary([&door] { return SummaryOf(door); });
  const int status = RunDoor(door);
  console.Close(EndingOf(door, status));
  if (options.rlogin && door.scoresLoaded) WriteLeagueAfterVisit(rlogin);

  const bool drawn = renderer.Active();
  if (drawn) renderer.FlushAndFinish();
  // The lines below end in LF alone: the terminal's own settings translate them.
  keyboard.Stop();
  // Only after a failure: a board that logs the door's output would get a screen per call.
  if (localConsole && status != 0) PrintConsoleText(screen);
  if (StandardErrorIsTheSysops(options, callerLine)) {
    for (const std::string& line : consoleMessages) std::fputs(line.c_str(), stderr);
    // What failed, for a sysop who reads the board's log of the door's standard error.
    for (const RuntimeFailure& failure : door.failures) {
      std::fprintf(stderr, "%s\n", FailureReport(failure.number, failure.detail).c_str());
    }
  }
  return status;
}
