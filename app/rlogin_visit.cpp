// A door game server's call around the visit.
#include "app/rlogin_visit.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "app/standard_streams.h"
#include "console/console_socket.h"
#include "door/rlogin_caller.h"
#include "reports/league.h"
#include "runtime/board_ports.h"
#include "runtime/endings.h"
#include "runtime/error_numbers.h"
#include "runtime/input_bounds.h"
#include "runtime/posix/posix_file_system.h"
#include "runtime/posix/rlogin_handshake.h"
#include "runtime/posix/system_clock.h"
#include "runtime/text.h"

namespace quarrigan {

namespace {

// Takes over a call from a door game server and settles which board it is for, who is calling and
// on which node, before the door runs. StartRloginVisit passes through the server's folder, the
// connection, the board's tag, the rlogin start-up and the board's folder in that order, and a
// stage that fails ends the process with an exit status. The working directory moves twice on the
// way, so RloginVisit keeps the server's folder as an absolute path for the log and for
// WriteLeagueAfterVisit.
constexpr const char* kRloginLogName = "rlogin.log";

// The port is stored in network byte order: port 2323 lies in memory as bytes 9 and 19, and ntohs
// makes 2323 of them. A failed call or a socket of another family, such as a Unix one, gives 0.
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
    // The absolute folder brings the line to the server's log even when the process has already
    // entered a board's folder.
    PosixFileSystem(visit.serverFolder).AppendFile(kRloginLogName, line + "\r\n");
  } catch (const RuntimeFailure& failure) {
    std::fprintf(stderr, "quarrigan: %s\n%s\n", line.c_str(),
                 FailureReport(failure.number, failure.detail).c_str());
  }
}

// The caller is told first, then the log; the 1 is passed on as the process's exit status.
int RefuseRlogin(const RloginVisit& visit, const std::string& reason) {
  RefuseRloginStartup(visit.connection, "quarrigan: refused: " + reason);
  LogRlogin(visit, "refused: " + reason);
  return 1;
}

// Wall time rather than a monotonic clock, so that values from different processes can be
// compared. The seconds are widened to 64 bits before the multiplication.
std::int64_t WallNanos() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

std::optional<int> StartRloginVisit(LaunchOptions& options, RloginVisit& visit) {
  std::error_code error;
  // Made absolute before the chdir calls, which would change what a relative path means.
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
      // Emptied so that the log line shows "?" as its board and the rejected text appears just in
      // the reason.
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
  // Relative to the server's folder entered above; the tag has to be valid by now, since it
  // becomes part of a path.
  const std::string folder = std::string(kBoardsFolder) + "/" + visit.board;
  if (chdir(folder.c_str()) != 0) {
    return RefuseRlogin(visit, "board " + visit.board + " has no folder " + folder);
  }
  if (!AnswerRloginStartup(visit.connection)) return 0;  // the caller is gone already
  // Claimed after the chdir, so the console folder is the board's own. The claim lives as long as
  // the RloginVisit, which main keeps until the visit is over.
  visit.node = std::make_unique<NodeClaim>(kConsoleFolder);
  caller.info.node = visit.node->Node();
  visit.caller = caller.info;
  options.socketDescriptor = visit.connection;
  options.standardStreams = false;
  // The door plays a caller's visit for any command line but LOCAL.
  if (options.commandLine.empty() || options.commandLine == "LOCAL") options.commandLine = "RLOGIN";
  return std::nullopt;
}

// A board added while this visit ran counts too.
std::vector<std::string> BoardTags(const std::string& serverFolder) {
  std::vector<std::string> tags;
  std::error_code error;
  // With the error code, a folder that cannot be opened gives no entries instead of an exception.
  for (const auto& entry :
       std::filesystem::directory_iterator(serverFolder + "/" + kBoardsFolder, error)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory(error) && ValidBoardTag(name)) tags.push_back(name);
  }
  // Directory order is unspecified; sorting gives the same list on each run.
  std::sort(tags.begin(), tags.end());
  return tags;
}

void WriteLeagueAfterVisit(const RloginVisit& visit) {
  // The visit's save is done: the time after it, for the league's writers to compare.
  const std::int64_t savedAt = WallNanos();
  try {
    PosixFileSystem files(visit.serverFolder);
    WriteLeague(files, BoardTags(visit.serverFolder), SystemClock().DateText(), savedAt, WallNanos);
  } catch (const RuntimeFailure& failure) {
    // A failure here is logged and goes no further: the exit status of the finished visit stays as
    // it was.
    LogRlogin(visit, "league not written: " + FailureReport(failure.number, failure.detail));
  }
}

}  // namespace quarrigan
