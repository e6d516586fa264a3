// The programs that never start a visit.
#include "app/sysop_tools.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "app/rlogin_visit.h"
#include "console/console_folder.h"
#include "console/console_socket.h"
#include "console/console_watcher.h"
#include "door/folder_check.h"
#include "door/player_upkeep.h"
#include "door/score_report.h"
#include "runtime/platform.h"
#include "runtime/posix/board_setup.h"
#include "runtime/posix/caller_line.h"
#include "runtime/posix/poll_wait.h"
#include "runtime/posix/posix_file_system.h"
#include "runtime/posix/posix_keyboard.h"
#include "runtime/posix/system_clock.h"
#include "runtime/screen.h"
#include "visit/door.h"

namespace quarrigan {

namespace {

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

std::optional<int> RunSysopTools(const LaunchOptions& options) {
  // The sysop's console programs.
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
  return std::nullopt;
}

}  // namespace quarrigan
