// Stress run of a door folder shared by many nodes: N processes (default 8), each doing M short
// visits (default 200) one after another in the same folder, every visit a whole run of the
// door on the real file layer with a scripted caller. Prints the visits, the lost updates
// (a player's record that is not what that player's last visit saved; expected 0), the
// score-file writes per second and the longest wait for the score file's lock.
//
// Usage: quarrigan_stress [--nodes=N] [--visits=M] [--folder=PATH]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "door/driver.h"
#include "runtime/clock.h"
#include "runtime/platform.h"
#include "runtime/posix/posix_file_system.h"
#include "runtime/screen.h"
#include "runtime/text.h"
#include "testing/fake_keyboard.h"
#include "testing/fake_line.h"
#include "testing/fake_wait.h"
#include "testing/manual_clock.h"
#include "visit/door.h"
#include "visit/score_table.h"

namespace quarrigan {
namespace {

using namespace std::chrono_literals;

// Players a node takes turns with. A player comes back every few visits on another simulated
// day, so the once-a-day rule lets every visit play; all nodes' players fit in one table.
constexpr int kTableRoom = 50;
constexpr int kMostPlayersPerNode = 6;
// Days 1 to 28 exist in any month. The number must stay above kMostPlayersPerNode, or a player
// could come back on the same day.
constexpr int kDaysInUse = 28;

// An empty folder asks Main for a temporary one, which it removes at the end.
struct Settings {
  int nodes = 8;
  int visits = 200;
  std::string folder;
};

// What a player's last visit saved, as the node that owns the player expects to find it.
struct Expected {
  // Written as DateOfDay writes it and compared as text with the date in the score file.
  std::string date;
  std::int32_t money = 0;
};

// Crosses from a node's process to the parent as text, so a new field has to be added to Encode
// and Decode in the same order.
struct NodeResult {
  long visits = 0;
  long failed = 0;  // a visit that did not end with status 0
  // Counted when a player returns; what is lost after a player's last visit is found in Main.
  long lost = 0;
  long writes = 0;
  long long longestWaitNs = 0;
  std::map<std::string, Expected> players;
};

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The stream is a temporary that closes at the end of the statement, so the contents are written
// out before the door looks for the file.
void Put(const std::string& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

// Binary mode keeps the CR LF pairs that BrokenLogLines looks for. A file that cannot be opened
// gives an empty string.
std::string Get(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Takes no lock while other nodes may be saving: the score file is replaced by a rename, so one
// open reads one whole version of it.
std::map<std::string, Expected> SavedPlayers(const std::string& folder) {
  std::map<std::string, Expected> players;
  const ScoreTable table = ReadScoreTable(Get(folder + "/" + kScoreFileName));
  // Players are read from slot 2 up to and including tableCount.
  for (int slot = 2; slot <= table.tableCount; ++slot) {
    const ScoreEntry& entry = table.slots[slot];
    players[entry.name] = {entry.date, static_cast<std::int32_t>(TextNumber(entry.score))};
  }
  return players;
}

// Day 3 gives "12-03-2026". Month and year must agree with the ManualClock in RunVisit, or saved
// dates would not match the expected ones.
std::string DateOfDay(int day) {
  char text[16];
  std::snprintf(text, sizeof text, "12-%02d-2026", day);
  return text;
}

bool SameRecord(const Expected& a, const Expected& b) {
  return a.date == b.date && a.money == b.money;
}

// One visit: the player plays one turn of $1 and leaves from the menu, which saves.
int RunVisit(const std::string& folder, int node, const std::string& player, int day,
             bool returning, PosixFileSystem::FaultHook countWrites, NodeResult& result,
             std::int32_t& money) {
  // A drop file for each node, so that nodes running at once do not overwrite one another's
  // caller. The door gets the path relative to the shared folder.
  const std::string dropFile = "node" + std::to_string(node) + "/CALLINFO.BBS";
  std::vector<std::string> info(35);
  info[0] = player;
  info[1] = "0";
  info[3] = "10";
  info[4] = "45";
  info[5] = "MONO";
  info[28] = "COM1";
  Put(folder + "/" + dropFile, Lines(info));

  ManualClock clock(2026, 12, day, 12, 0, node % 60);
  Screen screen;
  FakeKeyboard keyboard(clock);
  FakeLine caller(clock);
  PosixFileSystem files(folder);
  files.SetFaultHook(std::move(countWrites));
  FakeWait wait(clock, keyboard, caller);
  Platform platform{screen, keyboard, caller, clock, files, wait};
  // The whole script is queued before the door starts. A player's first visit needs one more Enter
  // than a later one, so a wrong value of returning would shift the keys that follow.
  caller.TypeAt(0ms, std::string(returning ? "\r\r\r1\r\r" : "\r\r\r\r1\r\r") + "1;O;n\r4\r");

  Door door(platform);
  door.commandLine = "1";
  door.launch.dropFilePath = dropFile;
  const int status = RunDoor(door);
  // The door's own final figure, taken from memory, is what the score file is later checked
  // against.
  money = door.money;
  result.longestWaitNs = std::max<long long>(result.longestWaitNs, files.LongestLockWait().count());
  return status;
}

// Runs in a child process, where the node's visits follow one another; the contention comes from
// the other nodes' processes.
NodeResult RunNode(const Settings& settings, int node) {
  NodeResult result;
  std::filesystem::create_directories(settings.folder + "/node" + std::to_string(node));
  // With 8 nodes, 50 / 8 gives 6 players each, 48 in all; with 50 nodes it gives 1. ParseSettings
  // allows no more than 50 nodes, so the result is at least 1 and the remainder below never
  // divides by zero.
  const int players = std::min(kMostPlayersPerNode, kTableRoom / settings.nodes);
  auto countWrites = [&result](const char* operation, const std::string& path) {
    const std::string suffix = std::string("/") + kScoreFileName;
    // A save is counted by the rename that puts the new score file in place. The slash in the
    // suffix keeps out a file whose longer name merely ends the same way.
    if (std::strcmp(operation, "rename") == 0 && path.size() >= suffix.size() &&
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
      ++result.writes;
    }
    return 0;
  };
  for (int visit = 0; visit < settings.visits; ++visit) {
    const std::string player =
        "Node " + std::to_string(node) + " Player " + std::to_string(visit % players);
    // With 6 players, visits 2 and 8 are both Player 2, on days 3 and 9. After day 28 the count
    // starts again at 1.
    const int day = 1 + visit % kDaysInUse;
    const auto known = result.players.find(player);
    const bool returning = known != result.players.end();
    if (returning) {
      // Only this node changes this player's record: anything else is an update lost.
      const auto saved = SavedPlayers(settings.folder);
      const auto found = saved.find(player);
      if (found == saved.end() || !SameRecord(found->second, known->second)) ++result.lost;
    }
    std::int32_t money = 0;
    const int status =
        RunVisit(settings.folder, node, player, day, returning, countWrites, result, money);
    ++result.visits;
    if (status != 0) {
      // The expectation from the player's last successful visit stays, and a player without one is
      // still treated as new next time.
      ++result.failed;
      continue;
    }
    result.players[player] = {DateOfDay(day), money};
  }
  return result;
}

// One line of five numbers, then a line for each player with name, date and money parted by tabs.
// The names made in RunNode hold no tab or line break, so nothing is escaped.
std::string Encode(const NodeResult& result) {
  std::ostringstream out;
  out << result.visits << ' ' << result.failed << ' ' << result.lost << ' ' << result.writes << ' '
      << result.longestWaitNs << '\n';
  for (const auto& [name, expected] : result.players) {
    out << name << '\t' << expected.date << '\t' << expected.money << '\n';
  }
  return out.str();
}

// An empty or cut report leaves the missing counts at zero; Main notices because the number of
// visits is then wrong.
NodeResult Decode(const std::string& text) {
  NodeResult result;
  std::istringstream in(text);
  in >> result.visits >> result.failed >> result.lost >> result.writes >> result.longestWaitNs;
  std::string line;
  // Takes the line break that the last number left behind, so that the loop starts at the first
  // player.
  std::getline(in, line);
  while (std::getline(in, line)) {
    const std::size_t first = line.find('\t');
    const std::size_t second = line.find('\t', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    // In "Node 1 Player 0", tab, "12-05-2026", tab, "40", the tabs are at 15 and 26: the date is
    // the 26 - 15 - 1 = 10 characters between them and the money starts at 27.
    result.players[line.substr(0, first)] = {
        line.substr(first + 1, second - first - 1),
        static_cast<std::int32_t>(std::atol(line.c_str() + second + 1))};
  }
  return result;
}

// Returns at end of file, which comes once no process holds the pipe's write end. An interrupted
// read is tried again; another error ends the text where it stands.
std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

bool ParseSettings(int argc, char** argv, Settings& settings) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // Gives the text after the prefix, or null when the argument is another one: "--nodes=8" with
    // "--nodes=" points at the "8" inside argv.
    const auto value = [&](const char* name) -> const char* {
      const std::size_t length = std::strlen(name);
      return argument.compare(0, length, name) == 0 ? argv[i] + length : nullptr;
    };
    if (const char* nodes = value("--nodes=")) {
      settings.nodes = std::atoi(nodes);
    } else if (const char* visits = value("--visits=")) {
      settings.visits = std::atoi(visits);
    } else if (const char* folder = value("--folder=")) {
      settings.folder = folder;
    } else {
      return false;
    }
  }
  // atoi makes 0 of text that is no number, and the lower bounds turn that away along with real
  // zeros and negative values.
  return settings.nodes >= 1 && settings.nodes <= kTableRoom && settings.visits >= 1;
}

// Must run before the first fork, since it truncates the score file that the nodes share. A folder
// given by the user also starts with a fresh table.
void PrepareFolder(const std::string& folder) {
  Put(folder + "/" + kConfigFileName,
      Lines({"Stress BBS", "Sam", "Sysop", "CALLINFO.BBS", "TOP10.ANS", "TOP10.TXT", "NO", "LOG"}));
  Put(folder + "/" + kScoreFileName, RecordLine({"", "12-01-2026", ""}));
}

// Log lines that are not exactly one quoted record: lines of two nodes mixed or cut.
long BrokenLogLines(const std::string& folder, long& lines) {
  const std::string log = Get(folder + "/" + kActivityLogName);
  long broken = 0;
  lines = 0;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find("\r\n", start);
    // A last line without its CR LF is judged too; start then passes the end of the log and the
    // loop stops.
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    ++lines;
    // The second quote must be the last character. In "IN: A""OUT: B" on one line it comes at
    // index 6, so two records run together count as broken. The size test keeps a lone quote from
    // serving as both ends.
    const bool whole = line.size() >= 2 && line.front() == '"' && line.back() == '"' &&
                       line.find('"', 1) == line.size() - 1 &&
                       (line.compare(1, 4, "IN: ") == 0 || line.compare(1, 5, "OUT: ") == 0);
    if (!whole) ++broken;
    start = end + 2;
  }
  return broken;
}

int Main(int argc, char** argv) {
  Settings settings;
  if (!ParseSettings(argc, argv, settings)) {
    std::fprintf(stderr, "usage: quarrigan_stress [--nodes=1..50] [--visits=M] [--folder=PATH]\n");
    return 2;
  }
  const bool ownFolder = settings.folder.empty();
  if (ownFolder) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quarrigan-stress-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so pattern then holds the real name.
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      return 1;
    }
    settings.folder = pattern;
  }
  std::filesystem::create_directories(settings.folder);
  PrepareFolder(settings.folder);
  // Leaves nothing in the output buffer for the children to inherit a copy of.
  std::fflush(stdout);

  const auto start = std::chrono::steady_clock::now();
  std::vector<std::pair<pid_t, int>> children;
  for (int node = 1; node <= settings.nodes; ++node) {
    int channel[2];
    if (pipe(channel) != 0) {
      std::perror("pipe");
      return 1;
    }
    const pid_t child = fork();
    if (child < 0) {
      std::perror("fork");
      return 1;
    }
    if (child == 0) {
      close(channel[0]);
      const std::string report = Encode(RunNode(settings, node));
      std::size_t sent = 0;
      // A pipe may take less than was offered, so the rest is sent from where the last write
      // stopped.
      while (sent < report.size()) {
        const ssize_t wrote = write(channel[1], report.data() + sent, report.size() - sent);
        if (wrote <= 0) break;
        sent += static_cast<std::size_t>(wrote);
      }
      // Ends the child without the exit handlers and buffers it inherited from the parent.
      _exit(0);
    }
    // While the parent held this end, ReadAll would wait for ever. Closing it before the next fork
    // also keeps later children from inheriting it.
    close(channel[1]);
    children.emplace_back(child, channel[0]);
  }

  NodeResult total;
  long brokenNodes = 0;
  std::map<std::string, Expected> expected;
  for (const auto& [child, channel] : children) {
    // Read before the waitpid: a child whose report fills the pipe cannot exit until someone
    // empties it. Children waiting for their turn have finished their visits, so reading in order
    // does not slow the run.
    const NodeResult result = Decode(ReadAll(channel));
    close(channel);
    int status = 0;
    waitpid(child, &status, 0);
    // A node broke off if it was killed, left with another status or reported fewer visits than
    // asked for.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || result.visits != settings.visits) {
      ++brokenNodes;
    }
    total.visits += result.visits;
    total.failed += result.failed;
    total.lost += result.lost;
    total.writes += result.writes;
    total.longestWaitNs = std::max(total.longestWaitNs, result.longestWaitNs);
    // The node's number is part of each name, so the nodes' players do not collide.
    expected.insert(result.players.begin(), result.players.end());
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  // The last visit of every player must be what the file holds now.
  const auto saved = SavedPlayers(settings.folder);
  long lostAtEnd = 0;
  for (const auto& [name, record] : expected) {
    const auto found = saved.find(name);
    // Catches a record overwritten after its player's last visit, which no later visit in RunNode
    // could notice.
    if (found == saved.end() || !SameRecord(found->second, record)) ++lostAtEnd;
  }
  long logLines = 0;
  const long brokenLog = BrokenLogLines(settings.folder, logLines);
  long leftovers = 0;
  for (const auto& entry : std::filesystem::directory_iterator(settings.folder)) {
    // A temporary file still here after the children have ended belongs to a save that did not
    // finish.
    if (entry.path().filename().string().find(".tmp") != std::string::npos) ++leftovers;
  }

  std::printf("nodes: %d, visits per node: %d, folder: %s\n", settings.nodes, settings.visits,
              settings.folder.c_str());
  std::printf("visits: %ld (failed %ld, nodes that broke off %ld)\n", total.visits, total.failed,
              brokenNodes);
  std::printf("lost updates: %ld (%ld seen before a visit, %ld at the end)\n",
              total.lost + lostAtEnd, total.lost, lostAtEnd);
  std::printf("score-file writes: %ld in %.2f s, %.1f per second\n", total.writes, seconds,
              static_cast<double>(total.writes) / seconds);
  std::printf("longest lock wait: %.2f ms\n", static_cast<double>(total.longestWaitNs) / 1e6);
  std::printf("activity log: %ld lines, %ld broken; temporary files left: %ld\n", logLines,
              brokenLog, leftovers);
  // Removed after a failed run as well; a folder given with --folder is kept for a look at its
  // files.
  if (ownFolder) std::filesystem::remove_all(settings.folder);
  // Speed and lock waits are printed but do not affect the exit status.
  const bool clean = total.failed == 0 && brokenNodes == 0 && total.lost + lostAtEnd == 0 &&
                     brokenLog == 0 && leftovers == 0;
  return clean ? 0 : 1;
}

}  // namespace
}  // namespace quarrigan

int main(int argc, char** argv) { return quarrigan::Main(argc, argv); }
