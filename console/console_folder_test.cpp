/*
 * Exercises ConsoleFolder and ConnectWithin against a real file system, with real folders, links,
 * modes and Unix sockets. Each test starts from a door folder of its own and arranges what stands
 * at the name run inside it. The tests then check the verdict of OpenToLook or OpenForVisit, the
 * state left on disk, and that later calls go through the descriptor and not the path. The last
 * test fills a listener's queue to tell the outcomes of a connect apart.
 */
#include "console/console_folder.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "testing/temporary_folder.h"

namespace quarrigan {
namespace {

using ::testing::HasSubstr;

// The members are initialised in this order, each path from the one before it. The fixture does
// not make run_, so a test decides what, if anything, is there.
class ConsoleFolderTest : public ::testing::Test {
 protected:
  TemporaryFolder temporary_{"folder"};
  std::string root_ = temporary_.path();
  std::string run_ = root_ + "/run";
};

// What a console program finds in the door folder, and whether it trusts it.
TEST_F(ConsoleFolderTest, ConsoleProgramTrustsOnlyAFolderOfItsOwnClosedToOthers) {
  struct Case {
    const char* what;
    std::function<void(const std::string& run, const std::string& root)> make;
    const char* problem;  // empty when trusted
    bool root;            // the case needs root (to make a folder of another user)
  };
  const Case cases[] = {
      {"its own folder, 0700", [](auto& run, auto&) { mkdir(run.c_str(), 0700); }, "", false},
      {"open to others",
       [](auto& run, auto&) {
         // The mode given to mkdir is cut down by the umask, so chmod follows to set the exact
         // bits the expected message names.
         mkdir(run.c_str(), 0700);
         chmod(run.c_str(), 0755);
       },
       "run: mode 0755, not 0700", false},
      {"sticky but open to all",
       [](auto& run, auto&) {
         mkdir(run.c_str(), 0700);
         chmod(run.c_str(), 01777);
       },
       "run: mode 1777, not 0700", false},
      {"a link to a good folder",
       [](auto& run, auto& root) {
         // The target is itself a 0700 folder of this user, so the link is the only ground for
         // refusal.
         mkdir((root + "/elsewhere").c_str(), 0700);
         symlink("elsewhere", run.c_str());
       },
       "run: a symbolic link, not a folder", false},
      {"a file", [](auto& run, auto&) { close(creat(run.c_str(), 0600)); }, "run: not a folder",
       false},
      {"another user's",
       [](auto& run, auto&) {
         // The mode stays 0700, which leaves ownership as the only thing wrong.
         mkdir(run.c_str(), 0700);
         EXPECT_EQ(chown(run.c_str(), 65534, 65534), 0);
       },
       "run: owned by user id 65534, not by this user", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Giving a folder to another user takes root, so an ordinary run passes over that case.
    if (c.root && geteuid() != 0) continue;
    // Clears what the case before made, or mkdir and symlink would find the name taken. A link is
    // removed without touching its target.
    std::filesystem::remove_all(run_);
    c.make(run_, root_);
    ConsoleFolder folder;
    const bool opened = folder.OpenToLook(run_);
    EXPECT_EQ(opened, std::string(c.problem).empty()) << folder.Problem();
    EXPECT_FALSE(folder.Missing());
    if (!opened) {
      EXPECT_THAT(folder.Problem(), HasSubstr(c.problem));
    }
  }
  std::filesystem::remove_all(run_);
  ConsoleFolder folder;
  // Looking does not create the folder: ENOENT sets Missing() and leaves Problem() empty.
  EXPECT_FALSE(folder.OpenToLook(run_));
  EXPECT_TRUE(folder.Missing());
  EXPECT_EQ(folder.Problem(), "");
}

TEST_F(ConsoleFolderTest, VisitMakesItsFolderOrTakesItBackButNeverFollowsALink) {
  ConsoleFolder made;
  ASSERT_TRUE(made.OpenForVisit(run_)) << made.Problem();
  struct stat status {};
  ASSERT_EQ(lstat(run_.c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  made.Close();

  ASSERT_EQ(chmod(run_.c_str(), 0777), 0);
  ConsoleFolder reopened;
  ASSERT_TRUE(reopened.OpenForVisit(run_)) << reopened.Problem();
  ASSERT_EQ(lstat(run_.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  reopened.Close();

  ASSERT_EQ(rmdir(run_.c_str()), 0);
  // Mode 0755 differs from the 0700 a visit enforces, so a chmod that went through the link would
  // show in the last check.
  ASSERT_EQ(mkdir((root_ + "/elsewhere").c_str(), 0755), 0);
  ASSERT_EQ(symlink("elsewhere", run_.c_str()), 0);
  ConsoleFolder linked;
  // mkdirat reports EEXIST for the link, which Open lets pass; it is the open with O_NOFOLLOW that
  // fails.
  EXPECT_FALSE(linked.OpenForVisit(run_));
  EXPECT_THAT(linked.Problem(), HasSubstr("run: a symbolic link, not a folder"));
  ASSERT_EQ(stat((root_ + "/elsewhere").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0755u);  // the folder the link names is left as it was
}

TEST_F(ConsoleFolderTest, NamesInsideAreReachedThroughTheFolderOpenedNotItsName) {
  ConsoleFolder folder;
  ASSERT_TRUE(folder.OpenForVisit(run_)) << folder.Problem();
  for (const char* name : {"node-2.sock", "pid-7.sock", "notes.txt"}) {
    // Plain files will do, since SocketNames() goes by name alone; notes.txt is there to be left
    // out.
    close(creat((run_ + "/" + name).c_str(), 0600));
  }
  // Moved away, with another folder put in its place: the one opened is still the one used.
  ASSERT_EQ(rename(run_.c_str(), (root_ + "/moved").c_str()), 0);
  ASSERT_EQ(mkdir(run_.c_str(), 0700), 0);
  close(creat((run_ + "/node-9.sock").c_str(), 0600));
  // The order can be compared exactly because SocketNames() sorts what readdir returns.
  EXPECT_EQ(folder.SocketNames(), (std::vector<std::string>{"node-2.sock", "pid-7.sock"}));
  EXPECT_EQ(folder.SocketNames().size(), 2u);  // a second listing starts again at the top
  EXPECT_TRUE(folder.Has("node-2.sock"));
  EXPECT_FALSE(folder.Has("node-9.sock"));
  EXPECT_TRUE(std::filesystem::exists(folder.Address("notes.txt")));
  EXPECT_TRUE(folder.Remove("node-2.sock"));
  EXPECT_FALSE(std::filesystem::exists(root_ + "/moved/node-2.sock"));
  EXPECT_TRUE(std::filesystem::exists(run_ + "/node-9.sock"));
}

TEST_F(ConsoleFolderTest, ConnectTellsAListenerFromNobodyAndAFullQueueFromBoth) {
  ConsoleFolder folder;
  ASSERT_TRUE(folder.OpenForVisit(run_));
  EXPECT_EQ(ConnectWithin(folder.Address("node-1.sock"), kConsoleAnswerLimit).reach,
            Reach::kNobody);

  // A listener that never accepts, as a stopped visit is: its queue fills, and then every
  // connect is told so at once.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, folder.Address("node-1.sock").c_str());
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  // With a backlog of 1, Linux queues two connections and turns the third away with EAGAIN, which
  // ConnectWithin reports as kBusy. The loop's limit of 64 only keeps it from running on if that
  // never comes.
  ASSERT_EQ(listen(listener, 1), 0);
  std::vector<int> queued;
  Reach reach = Reach::kAnswered;
  for (int tries = 0; tries < 64 && reach == Reach::kAnswered; ++tries) {
    const ConsoleConnection connection =
        ConnectWithin(folder.Address("node-1.sock"), kConsoleAnswerLimit);
    reach = connection.reach;
    // An answered connection is the caller's to close; a busy one carries -1.
    if (connection.fd >= 0) queued.push_back(connection.fd);
  }
  EXPECT_EQ(reach, Reach::kBusy);
  EXPECT_FALSE(queued.empty());
  for (int fd : queued) close(fd);
  // The next connect gets ECONNREFUSED where the first, with no file there, got ENOENT; both count
  // as kNobody.
  close(listener);
  // Its file stays, but nobody listens on it any more.
  EXPECT_EQ(ConnectWithin(folder.Address("node-1.sock"), kConsoleAnswerLimit).reach,
            Reach::kNobody);
}

}  // namespace
}  // namespace quarrigan
