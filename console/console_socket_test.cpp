#include "console/console_socket.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "console/console_folder.h"
#include "console/console_session.h"
#include "testing/serve_console.h"

namespace quarrigan {
namespace {

using ::testing::HasSubstr;

class ConsoleSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "console-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    folder_ = root_ + "/run";
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::unique_ptr<ConsoleSocket> MakeConsole() {
    return std::make_unique<ConsoleSocket>(
        screen_, folder_, [this](const std::string& line) { log_ += line + "\n"; });
  }

  static mode_t ModeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status.st_mode;
  }

  std::string root_;
  std::string folder_;
  Screen screen_;
  std::string log_;
};

TEST_F(ConsoleSocketTest, OnlyItsUserCanReachItAndItGoesAtTheEnd) {
  auto console = MakeConsole();
  ASSERT_TRUE(console->Open("2"));
  EXPECT_EQ(console->Path(), folder_ + "/node-2.sock");
  EXPECT_EQ(ModeOf(folder_) & 07777, 0700u);
  EXPECT_TRUE(S_ISSOCK(ModeOf(console->Path())));
  EXPECT_EQ(ModeOf(console->Path()) & 07777, 0600u);
  console->Close();
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/node-2.sock"));

  // A folder left open by hand is closed again; a node that is no plain name is not used.
  ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
  auto other = MakeConsole();
  ASSERT_TRUE(other->Open("../2"));
  EXPECT_EQ(ModeOf(folder_) & 07777, 0700u);
  EXPECT_EQ(other->Path(), folder_ + "/pid-" + std::to_string(getpid()) + ".sock");
}

TEST_F(ConsoleSocketTest, SocketOfAKilledVisitIsReplacedButALiveOneIsLeftAlone) {
  // What a visit killed with SIGKILL leaves: a bound socket file that nobody listens on.
  ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
  const std::string path = folder_ + "/node-2.sock";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  const int dead = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(bind(dead, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(listen(dead, 1), 0);
  close(dead);
  ASSERT_TRUE(std::filesystem::exists(path));

  auto console = MakeConsole();
  ASSERT_TRUE(console->Open("2")) << log_;

  auto second = MakeConsole();
  EXPECT_FALSE(second->Open("2"));
  EXPECT_THAT(log_, HasSubstr("another visit is running on this node"));
  second.reset();
  WatcherSession watcher;  // the first visit's socket is still there and still answers
  ASSERT_TRUE(watcher.Connect(path, wire::kModeWatch));
  ServeConsole(*console);
  EXPECT_EQ(console->WatcherCount(), 1);
}

// A socket file bound at path and left, as a visit killed outright leaves it.
void LeaveSocketFile(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  close(fd);
}

// A listener that takes no connection, as a stopped visit is, with its queue filled by
// connections nobody accepts. Returns the listener; queued gets the connections.
int StoppedListener(const std::string& path, std::vector<int>& queued) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  EXPECT_EQ(listen(listener, 0), 0);
  for (int tries = 0; tries < 64; ++tries) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
      EXPECT_EQ(errno, EAGAIN);
      close(fd);
      break;
    }
    queued.push_back(fd);
  }
  return listener;
}

TEST_F(ConsoleSocketTest, StoppedVisitIsNotAnsweringAndTheNextVisitOnItsNodeLeavesItAlone) {
  ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
  const std::string path = folder_ + "/node-2.sock";
  std::vector<int> queued;
  const int stopped = StoppedListener(path, queued);

  WatcherSession watcher;
  EXPECT_FALSE(watcher.Connect(path, wire::kModeWatch));
  EXPECT_FALSE(watcher.NobodyThere());
  EXPECT_EQ(watcher.Why(), "not answering");

  // A full queue is a live visit: its socket is not taken over, and this visit goes on without.
  auto console = MakeConsole();
  EXPECT_FALSE(console->Open("2"));
  EXPECT_THAT(log_, HasSubstr("another visit is running on this node"));
  EXPECT_EQ(ConnectWithin(path, kConsoleAnswerLimit).reach, Reach::kBusy);

  for (int fd : queued) close(fd);
  close(stopped);

  // Room in the queue, but nobody accepting: the connection is taken, the answer never comes,
  // and the wait for it ends.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, (folder_ + "/node-3.sock").c_str());
  const int silent = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(listen(silent, 4), 0);
  WatcherSession waiting;
  ASSERT_TRUE(waiting.Connect(address.sun_path, wire::kModeWatch));
  EXPECT_FALSE(waiting.AwaitAnswer(std::chrono::milliseconds(50)));
  EXPECT_FALSE(waiting.RoleKnown());
  close(silent);
}

TEST_F(ConsoleSocketTest, SocketIsRemovedFromTheFolderItWasMadeInWhateverWasRenamedSince) {
  auto console = MakeConsole();
  ASSERT_TRUE(console->Open("2"));
  // The folder moved away and another put at its name, holding a file of the socket's name.
  const std::string moved = root_ + "/moved";
  ASSERT_EQ(rename(folder_.c_str(), moved.c_str()), 0);
  ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
  LeaveSocketFile(folder_ + "/node-2.sock");
  EXPECT_TRUE(S_ISSOCK(ModeOf(moved + "/node-2.sock")));
  WatcherSession watcher;  // still reached where it is
  ASSERT_TRUE(watcher.Connect(moved + "/node-2.sock", wire::kModeWatch));
  ServeConsole(*console);
  EXPECT_EQ(console->WatcherCount(), 1);

  console->Close();
  EXPECT_FALSE(std::filesystem::exists(moved + "/node-2.sock"));
  EXPECT_TRUE(std::filesystem::exists(folder_ + "/node-2.sock"));
}

TEST_F(ConsoleSocketTest, SocketOfAProcessThatIsGoneIsRemovedOneOfALiveProcessIsNot) {
  ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  const pid_t living = fork();
  if (living == 0) {
    pause();
    _exit(0);
  }
  const std::string endedPath = folder_ + "/pid-" + std::to_string(ended) + ".sock";
  const std::string livingPath = folder_ + "/pid-" + std::to_string(living) + ".sock";
  const std::string nodePath = folder_ + "/node-3.sock";
  LeaveSocketFile(endedPath);
  LeaveSocketFile(livingPath);
  LeaveSocketFile(nodePath);

  auto console = MakeConsole();
  ASSERT_TRUE(console->Open("1")) << log_;
  EXPECT_FALSE(std::filesystem::exists(endedPath));
  // A process that is still there may yet listen; a node's socket is its next visit's to take.
  EXPECT_TRUE(std::filesystem::exists(livingPath));
  EXPECT_TRUE(std::filesystem::exists(nodePath));
  kill(living, SIGKILL);
  waitpid(living, nullptr, 0);
}

// Runs in a child as the given user: 0 when the connection was refused before the visit said
// anything, 1 when connect() itself was refused, 2 when the visit answered.
int TryAsUser(uid_t uid, gid_t gid, const std::string& path, ConsoleSocket& console) {
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(gid) != 0 || setuid(uid) != 0) _exit(3);
    WatcherSession watcher;
    if (!watcher.Connect(path, wire::kModeWatch)) _exit(1);
    pollfd entry{watcher.Descriptor(), POLLIN, 0};
    while (poll(&entry, 1, 10'000) > 0 && watcher.Receive()) {
    }
    _exit(watcher.RoleKnown() ? 2 : 0);
  }
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    ServeConsole(console);
    usleep(1000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ConsoleSocketTest, PeerOfAnotherUserIsRefusedAndLogged) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
  const passwd* nobody = getpwnam("nobody");
  if (!nobody) GTEST_SKIP() << "no user 'nobody' on this machine";
  ASSERT_EQ(chmod(root_.c_str(), 0755), 0);  // the door folder itself is open to all
  auto console = MakeConsole();
  ASSERT_TRUE(console->Open("2"));
  // The folder alone keeps other users out.
  EXPECT_EQ(TryAsUser(nobody->pw_uid, nobody->pw_gid, console->Path(), *console), 1);
  // Opened up by hand, the socket still serves only its own user (and root).
  ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
  ASSERT_EQ(chmod(console->Path().c_str(), 0666), 0);
  EXPECT_EQ(TryAsUser(nobody->pw_uid, nobody->pw_gid, console->Path(), *console), 0);
  EXPECT_THAT(log_,
              HasSubstr("refused a connection from user id " + std::to_string(nobody->pw_uid)));
  EXPECT_EQ(console->WatcherCount(), 0);
}

TEST_F(ConsoleSocketTest, FirstWatcherHasTheKeysUntilItLeaves) {
  auto console = MakeConsole();
  ASSERT_TRUE(console->Open("2"));
  auto first = std::make_unique<WatcherSession>();
  WatcherSession second;
  ASSERT_TRUE(first->Connect(console->Path(), wire::kModeWatch));
  ServeConsole(*console);
  ASSERT_TRUE(second.Connect(console->Path(), wire::kModeWatch));
  ServeConsole(*console);
  ASSERT_TRUE(first->Receive());
  ASSERT_TRUE(second.Receive());
  EXPECT_TRUE(first->HasKeys());
  EXPECT_TRUE(second.RoleKnown());
  EXPECT_FALSE(second.HasKeys());
  EXPECT_EQ(second.Node(), "2");

  first->SendKey("a");
  ServeConsole(*console);
  EXPECT_EQ(console->ReadKey(), "a");
  EXPECT_EQ(console->ReadKey(), "");

  first.reset();
  ServeConsole(*console);
  ASSERT_TRUE(second.Receive());
  EXPECT_TRUE(second.HasKeys());
  second.SendKey(std::string("\0D", 2));
  ServeConsole(*console);
  EXPECT_EQ(console->ReadKey(), std::string("\0D", 2));
}

TEST_F(ConsoleSocketTest, ConnectionBeyondTheLastItTakesIsToldWhyBeforeItIsClosed) {
  auto console = MakeConsole();
  ASSERT_TRUE(console->Open("2"));
  std::vector<std::unique_ptr<WatcherSession>> watchers;
  for (int i = 0; i < 16; ++i) {
    watchers.push_back(std::make_unique<WatcherSession>());
    ASSERT_TRUE(watchers.back()->Connect(console->Path(), wire::kModeWatch));
    ServeConsole(*console);
  }
  EXPECT_EQ(console->WatcherCount(), 16);
  WatcherSession refused;
  ASSERT_TRUE(refused.Connect(console->Path(), wire::kModeWatch));
  ServeConsole(*console);
  EXPECT_FALSE(refused.AwaitAnswer(std::chrono::milliseconds(200)));
  EXPECT_EQ(refused.Why(), "refused: it takes no more than 16 console connections at once");
  EXPECT_THAT(log_, HasSubstr("too many console connections; one refused"));
  EXPECT_EQ(console->WatcherCount(), 16);
}

TEST_F(ConsoleSocketTest, ListingAsksForTheSummaryWithoutBecomingAWatcher) {
  auto console = MakeConsole();
  ASSERT_TRUE(console->Open("2"));
  console->SetSummary([] { return VisitSummary{"", "JOHN DOE", "43", "menu", "14:31:07", ""}; });
  WatcherSession watcher;
  ASSERT_TRUE(watcher.Connect(console->Path(), wire::kModeWatch));
  ServeConsole(*console);
  WatcherSession asker;
  ASSERT_TRUE(asker.Connect(console->Path(), wire::kModeAsk));
  ServeConsole(*console);
  EXPECT_EQ(console->WatcherCount(), 1);
  EXPECT_FALSE(asker.Receive());  // answered, then closed
  ASSERT_TRUE(asker.Summary());
  EXPECT_EQ(asker.Summary()->node, "2");
  EXPECT_EQ(asker.Summary()->caller, "JOHN DOE");
  EXPECT_EQ(asker.Summary()->doing, "menu");
  EXPECT_EQ(asker.Summary()->watchers, "1");
}

TEST_F(ConsoleSocketTest, WatcherGetsTheLastScreenAndHowTheVisitEnded) {
  auto console = MakeConsole();
  ASSERT_TRUE(console->Open("2"));
  WatcherSession watcher;
  ASSERT_TRUE(watcher.Connect(console->Path(), wire::kModeWatch));
  ServeConsole(*console);
  console->Flush();
  screen_.WriteLine("Please Wait...");
  console->Close("Forced Off By Sysop");
  EXPECT_FALSE(watcher.Receive());
  EXPECT_TRUE(watcher.Ended());
  EXPECT_EQ(watcher.EndText(), "Forced Off By Sysop");
  EXPECT_EQ(watcher.Mirror().TrimmedRowText(1), "Please Wait...");
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/node-2.sock"));
}

}  // namespace
}  // namespace quarrigan
