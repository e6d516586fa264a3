// The program: wires the real platform around one door and runs the visit.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/rlogin_visit.h"
#include "app/standard_streams.h"
#include "app/sysop_tools.h"
#include "console/console_socket.h"
#include "console/merged_keyboard.h"
#include "door/driver.h"
#include "door/exit_door.h"
#include "door/start_door.h"
#include "runtime/command_line.h"
#include "runtime/cp437.h"
#include "runtime/error_numbers.h"
#include "runtime/platform.h"
#include "runtime/posix/caller_line.h"
#include "runtime/posix/fatal_signals.h"
#include "runtime/posix/file_trace.h"
#include "runtime/posix/poll_wait.h"
#include "runtime/posix/posix_file_system.h"
#include "runtime/posix/posix_keyboard.h"
#include "runtime/posix/signals.h"
#include "runtime/posix/system_clock.h"
#include "runtime/posix/terminal_renderer.h"
#include "runtime/screen.h"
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
  if (const std::optional<int> status = RunSysopTools(options)) return *status;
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
