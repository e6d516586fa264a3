// The POSIX file layer on real files in a fresh folder, with faults injected through its hook.
#include "runtime/posix/posix_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "runtime/endings.h"
#include "runtime/error_numbers.h"
#include "testing/temporary_folder.h"

namespace quarrigan {
namespace {

namespace fs = std::filesystem;

// For reads whose size is not what a test is about.
constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

// Runs the POSIX file layer against real files in a temporary folder that each test gets afresh.
// Tests set up and inspect files through the standard library rather than through the layer, so an
// error in the layer cannot hide itself, and they force rare failures by giving files_ a fault
// hook. FailureNumber turns a thrown RuntimeFailure into a number, which lets tables of cases
// compare failures in one line. A hook stays in place until the next SetFaultHook or FailOn call
// replaces it.
class PosixFileSystemTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return folder_ + "/" + name; }

  // Goes past files_ and so past its fault hook, which is why tests may call it while a fault from
  // an earlier round is still set. An existing file is cut and rewritten.
  void Put(const std::string& name, const std::string& contents) const {
    std::ofstream(PathOf(name), std::ios::binary) << contents;
  }

  // A missing file reads as empty text here, the same as an empty one; a test that cares about the
  // difference has to look at Names() or fs::exists as well.
  std::string Contents(const std::string& name) const {
    std::ifstream in(PathOf(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The names in the folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified. Sorting by bytes puts capitals first, so expected lists run
    // "Quarr.Log", "Quarr.dat", "big.dat".
    std::sort(names.begin(), names.end());
    return names;
  }

  unsigned PermissionBits(const std::string& name) const {
    struct stat status {};
    EXPECT_EQ(stat(PathOf(name).c_str(), &status), 0);
    // Drops the file type and the sticky and set-id bits: a regular file's 0100640 becomes 0640.
    return status.st_mode & 0777;
  }

  // Makes the given operation fail with errnoValue, on any path or on paths ending in suffix;
  // the suffix kTemporary stands for any temporary file of a replacement.
  static constexpr const char* kTemporary = "<temporary>";
  void FailOn(std::string operation, int errnoValue, std::string suffix = "") {
    // Copies its captures, since the hook outlives this call. It takes the place of the previous
    // hook, so one fault is active at a time.
    files_.SetFaultHook([=](const char* op, const std::string& path) {
      // The size is compared first because the unsigned subtraction would wrap for a path shorter
      // than the suffix. An empty suffix matches every path. "Quarr.dat" matches the file itself
      // but not "Quarr.dat.tmp.1.0", and folder_ matches the folder but not the files in it.
      const bool pathMatches = suffix == kTemporary ? path.find(".tmp.") != std::string::npos
                                                    : path.size() >= suffix.size() &&
                                                          path.compare(path.size() - suffix.size(),
                                                                       suffix.size(), suffix) == 0;
      return op == operation && pathMatches ? errnoValue : 0;
    });
  }

  // The error number the call failed with, or -1 when it did not fail.
  template <typename Call>
  static int FailureNumber(Call call) {
    // Other exception types are not caught, so they fail the test instead of passing for an error
    // number.
    try {
      call();
    } catch (const RuntimeFailure& failure) {
      return failure.number;
    }
    return -1;
  }

  // Declaration order matters: the folder has to exist before folder_ takes its path and files_ is
  // based on it, and it is destroyed after both.
  TemporaryFolder temporary_{"quarrigan-files"};
  std::string folder_ = temporary_.path();
  PosixFileSystem files_{folder_};
};

TEST_F(PosixFileSystemTest, RoundTripsOfEveryKindOfWrite) {
  // The explicit length keeps the constructor from stopping at the embedded zero. It counts the
  // seven bytes written out plus the literal's closing zero, so the data also ends in a zero byte.
  const std::string binary("a\0b\r\n\x1A\xFF", 8);
  files_.WriteFile("w.dat", binary);
  EXPECT_EQ(files_.ReadFile("w.dat", kNoLimit), binary);
  // Shorter than the eight bytes before it, so a write that did not cut the file would leave three
  // old bytes behind.
  files_.WriteFile("w.dat", "short");
  EXPECT_EQ(files_.ReadFile("w.dat", kNoLimit), "short");

  // The first append has to create the file, the second has to keep what is there. The first
  // ReplaceFile below likewise has no old file to replace.
  files_.AppendFile("Quarr.Log", "\"IN: 14:30\"\r\n");
  files_.AppendFile("Quarr.Log", "\"OUT: 14:45\"\r\n");
  EXPECT_EQ(Contents("Quarr.Log"), "\"IN: 14:30\"\r\n\"OUT: 14:45\"\r\n");

  files_.ReplaceFile("Quarr.dat", "first");
  files_.ReplaceFile("Quarr.dat", "second");
  EXPECT_EQ(files_.ReadFile("Quarr.dat", kNoLimit), "second");

  // Larger than one read chunk, so reading has to loop.
  const std::string big(300 * 1024 + 7, 'x');
  files_.ReplaceFile("big.dat", big);
  EXPECT_EQ(files_.ReadFile("big.dat", kNoLimit), big);
  files_.WriteFile("empty.dat", "");
  EXPECT_EQ(files_.ReadFile("empty.dat", kNoLimit), "");

  // The full list also shows that none of the replacements left a temporary file behind.
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"Quarr.Log", "Quarr.dat", "big.dat", "empty.dat", "w.dat"}));
}

TEST_F(PosixFileSystemTest, PathsResolveUnderTheBaseFolderUnlessAbsolute) {
  EXPECT_EQ(files_.Resolve("Quarr.dat"), folder_ + "/Quarr.dat");
  EXPECT_EQ(files_.Resolve("/etc/passwd"), "/etc/passwd");
  // A base folder given with a closing slash does not get a second one.
  EXPECT_EQ(PosixFileSystem(folder_ + "/").Resolve("x"), folder_ + "/x");
  fs::create_directory(PathOf("bulletins"));
  files_.WriteFile("bulletins/TOP10.TXT", "top");
  EXPECT_EQ(files_.ReadFile(PathOf("bulletins/TOP10.TXT"), kNoLimit), "top");
}

TEST_F(PosixFileSystemTest, FailuresCarryTheirErrorNumbers) {
  fs::create_directory(PathOf("folder"));
  Put("plain", "x");
  // The first two cases both meet ENOENT when opening, yet need different numbers: which one
  // applies depends on whether the folder is there. The 300-character name is over the usual limit
  // of 255 for one path component.
  const struct {
    const char* what;
    std::function<void()> call;
    int number;
  } cases[] = {
      {"missing file", [&] { files_.ReadFile("missing", kNoLimit); }, kErrorFileNotFound},
      {"missing folder", [&] { files_.ReadFile("nowhere/x", kNoLimit); }, kErrorPathNotFound},
      {"write into a missing folder", [&] { files_.WriteFile("nowhere/x", "x"); },
       kErrorPathNotFound},
      {"replace in a missing folder", [&] { files_.ReplaceFile("nowhere/x", "x"); },
       kErrorPathNotFound},
      {"a file as a folder", [&] { files_.ReadFile("plain/x", kNoLimit); }, kErrorPathNotFound},
      {"read a folder", [&] { files_.ReadFile("folder", kNoLimit); }, kErrorBadFileName},
      {"append to a folder", [&] { files_.AppendFile("folder", "x"); }, kErrorBadFileName},
      {"write a folder", [&] { files_.WriteFile("folder", "x"); }, kErrorBadFileName},
      {"empty name, read", [&] { files_.ReadFile("", kNoLimit); }, kErrorBadFileName},
      {"empty name, append", [&] { files_.AppendFile("", "x"); }, kErrorBadFileName},
      {"empty name, write", [&] { files_.WriteFile("", "x"); }, kErrorBadFileName},
      {"empty name, replace", [&] { files_.ReplaceFile("", "x"); }, kErrorBadFileName},
      {"name too long", [&] { files_.ReadFile(std::string(300, 'n'), kNoLimit); },
       kErrorBadFileName},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FailureNumber(c.call), c.number) << c.what;
  }
}

TEST_F(PosixFileSystemTest, InjectedFaultsFailLikeTheSystemCall) {
  Put("Quarr.dat", "scores");
  const struct {
    const char* operation;
    int errnoValue;
    std::function<void()> call;
    int number;
  } cases[] = {
      {"open", EACCES, [&] { files_.ReadFile("Quarr.dat", kNoLimit); }, kErrorPermissionDenied},
      {"open", EROFS, [&] { files_.AppendFile("Quarr.Log", "x"); }, kErrorPermissionDenied},
      {"read", EIO, [&] { files_.ReadFile("Quarr.dat", kNoLimit); }, kErrorPathFileAccess},
      {"write", ENOSPC, [&] { files_.AppendFile("Quarr.Log", "x"); }, kErrorDiskFull},
      {"write", EDQUOT, [&] { files_.WriteFile("Quarr.Err", "x"); }, kErrorDiskFull},
      {"close", EIO, [&] { files_.WriteFile("Quarr.Err", "x"); }, kErrorPathFileAccess},
      // An injected ENOENT on an existing folder stays a missing file.
      {"open", ENOENT, [&] { files_.ReadFile("Quarr.dat", kNoLimit); }, kErrorFileNotFound},
  };
  for (const auto& c : cases) {
    FailOn(c.operation, c.errnoValue);
    EXPECT_EQ(FailureNumber(c.call), c.number) << c.operation << " " << c.errnoValue;
  }
  // An empty hook switches the faults off; with the last one still set, this read would fail with
  // ENOENT. The contents show that none of the failed calls touched the file.
  files_.SetFaultHook(nullptr);
  EXPECT_EQ(files_.ReadFile("Quarr.dat", kNoLimit), "scores");
}

TEST_F(PosixFileSystemTest, InterruptedCallsAreRepeated) {
  for (const char* operation : {"open", "read", "write", "fsync"}) {
    int interruptions = 0;
    // Fails the chosen operation three times with EINTR and lets the fourth attempt through. The
    // text is compared as a string because comparing two char pointers would compare addresses.
    files_.SetFaultHook([&](const char* op, const std::string&) {
      if (std::string(op) != operation || interruptions >= 3) return 0;
      ++interruptions;
      return EINTR;
    });
    // A replacement opens, writes and flushes, and the read after it covers "read", so the two
    // calls together reach all four operations.
    files_.ReplaceFile("Quarr.dat", operation);
    EXPECT_EQ(files_.ReadFile("Quarr.dat", kNoLimit), operation);
    // Exactly three proves that the operation was reached and repeated; a lower count would mean
    // the loop tested nothing.
    EXPECT_EQ(interruptions, 3) << operation;
  }
}

TEST_F(PosixFileSystemTest, FailedReplaceLeavesTheOldFileAndNoTemporary) {
  const struct {
    const char* operation;
    int errnoValue;
    const char* suffix;
    int number;
  } cases[] = {
      {"open", EACCES, kTemporary, kErrorPermissionDenied},
      {"write", ENOSPC, kTemporary, kErrorDiskFull},
      {"stat", EIO, "Quarr.dat", kErrorPathFileAccess},
      {"lstat", EIO, "Quarr.dat", kErrorPathFileAccess},
      {"fchmod", EPERM, kTemporary, kErrorPermissionDenied},
      {"fsync", EIO, kTemporary, kErrorPathFileAccess},
      {"close", EIO, kTemporary, kErrorPathFileAccess},
      {"rename", EACCES, "", kErrorPermissionDenied},
  };
  for (const auto& c : cases) {
    // Restores the starting state for each case, so that a replacement wrongly carried out in one
    // round cannot affect the next.
    Put("Quarr.dat", "old scores");
    FailOn(c.operation, c.errnoValue, c.suffix);
    EXPECT_EQ(FailureNumber([&] { files_.ReplaceFile("Quarr.dat", "new scores"); }), c.number)
        << c.operation;
    EXPECT_EQ(Contents("Quarr.dat"), "old scores") << c.operation;
    // The hook fails just the named operation, so the unlink that clears away the temporary still
    // works in these cases.
    EXPECT_EQ(Names(), std::vector<std::string>{"Quarr.dat"}) << c.operation;
  }
}

TEST_F(PosixFileSystemTest, FailedFolderFlushIsReportedAfterTheNewFileIsInPlace) {
  Put("Quarr.dat", "old scores");
  FailOn("fsync", EIO, folder_);
  // The folder is flushed after the rename, so this failure comes when the new contents are
  // already visible. A caller must not take a failed ReplaceFile as proof that the old file is
  // still there.
  EXPECT_EQ(FailureNumber([&] { files_.ReplaceFile("Quarr.dat", "new scores"); }),
            kErrorPathFileAccess);
  EXPECT_EQ(Contents("Quarr.dat"), "new scores");
  EXPECT_EQ(Names(), std::vector<std::string>{"Quarr.dat"});

  // A folder that cannot be flushed at all is no failure.
  FailOn("fsync", EINVAL, folder_);
  files_.ReplaceFile("Quarr.dat", "newer");
  EXPECT_EQ(Contents("Quarr.dat"), "newer");
}

TEST_F(PosixFileSystemTest, TemporariesLeftByKilledSavesNeverBlockAndGoUnderTheLock) {
  Put("Quarr.dat", "old");
  // The names earlier versions used, and the names this process would take first.
  Put("Quarr.dat.tmp", "left by a crash");
  for (int i = 1; i < 99; ++i) Put("Quarr.dat.tmp" + std::to_string(i), "left");
  // Temporary names carry the process number and a counter. With the first five taken, the
  // replacement has to move on to a free name instead of failing on or reusing a leftover.
  for (int i = 0; i < 5; ++i) {
    Put("Quarr.dat.tmp." + std::to_string(getpid()) + "." + std::to_string(i), "left");
  }
  Put("Quarr.dat.lck", "");
  Put("TOP10.ANS.tmp.1.0", "another file's");
  files_.ReplaceFile("Quarr.dat", "new");
  EXPECT_EQ(Contents("Quarr.dat"), "new");
  // Names with this live process's own number are removed too, so a running save would lose its
  // temporary as well. Callers must keep saves of the same file out meanwhile, which is what the
  // lock is for.
  files_.RemoveStaleTemporaries("Quarr.dat");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Quarr.dat", "Quarr.dat.lck", "TOP10.ANS.tmp.1.0"}));
}

TEST_F(PosixFileSystemTest, OnlyTheDoorsOwnTemporaryNamesAreTakenForStale) {
  // The bulletins sit in the board's folder, beside files that only look like temporaries.
  const struct {
    // Three endings after the file's full name count as stale: ".tmp", ".tmp" with a number from 1
    // to 99 without leading zero, and ".tmp." with two groups of digits parted by a dot. So
    // "TOP10.ANS.tmp42" goes, while "tmp07", "tmp100" and "tmp.4711" stay.
    const char* name;
    bool removed;
  } cases[] = {
      {"TOP10.ANS.tmp", true},        {"TOP10.ANS.tmp1", true},
      {"TOP10.ANS.tmp42", true},      {"TOP10.ANS.tmp99", true},
      {"TOP10.ANS.tmp.4711.0", true}, {"TOP10.ANS.tmp.1.23", true},
      {"TOP10.ANS.tmpl", false},      {"TOP10.ANS.tmp100", false},
      {"TOP10.ANS.tmp0", false},      {"TOP10.ANS.tmp07", false},
      {"TOP10.ANS.tmp.4711", false},  {"TOP10.ANS.tmp.4711.", false},
      {"TOP10.ANS.tmp..0", false},    {"TOP10.ANS.tmp.4711.0.bak", false},
      {"TOP10.ANS.tmp.x.0", false},   {"TOP10.ANS.tmp-old", false},
      {"TOP10.ANS.tmp 1", false},     {"TOP10.ANSI.tmp", false},
      {"TOP10.ANS", false},           {"Quarr.dat.tmp", false},
  };
  // All files are there before the single cleanup call, so it has to pick the right ones out of a
  // mixed folder.
  for (const auto& c : cases) Put(c.name, "x");
  files_.RemoveStaleTemporaries("TOP10.ANS");
  for (const auto& c : cases) EXPECT_EQ(!fs::exists(PathOf(c.name)), c.removed) << c.name;
}

TEST_F(PosixFileSystemTest, CheckingAReplacementLeavesTheFolderAsItWas) {
  Put("Quarr.dat", "scores");
  files_.CheckReplaceable("Quarr.dat");
  // The check may try things out in the folder, but must clear away whatever it made.
  EXPECT_EQ(Names(), std::vector<std::string>{"Quarr.dat"});
  EXPECT_EQ(FailureNumber([&] { files_.CheckReplaceable("missing/Quarr.dat"); }),
            kErrorPathNotFound);
}

TEST_F(PosixFileSystemTest, ReplacingASymbolicLinkReplacesWhatItNames) {
  fs::create_directory(PathOf("board"));
  Put("board/top.ans", "old");
  // Set explicitly, as the mode of a file made by Put depends on the umask of whoever runs the
  // tests.
  ASSERT_EQ(chmod(PathOf("board/top.ans").c_str(), 0644), 0);
  // A relative target counts from the folder the link is in; the next link has an absolute one.
  // Both forms have to be followed.
  fs::create_symlink("board/top.ans", PathOf("TOP10.ANS"));
  fs::create_symlink(PathOf("board/later.txt"), PathOf("TOP10.TXT"));  // not there yet
  Put("board/top.ans.tmp.1.0", "stale");

  // Called with the link's name, yet the stale file lies beside the link's target in "board", so
  // the cleanup has to follow the link just as a replacement does.
  files_.RemoveStaleTemporaries("TOP10.ANS");
  files_.ReplaceFile("TOP10.ANS", "new");
  files_.ReplaceOrRewriteFile("TOP10.TXT", "plain");
  // A rename onto the link's own path would have put a plain file in its place and left the target
  // with its old contents.
  EXPECT_TRUE(fs::is_symlink(PathOf("TOP10.ANS")));
  EXPECT_TRUE(fs::is_symlink(PathOf("TOP10.TXT")));
  EXPECT_EQ(Contents("board/top.ans"), "new");
  EXPECT_EQ(Contents("board/later.txt"), "plain");
  EXPECT_EQ(PermissionBits("board/top.ans"), 0644u);
  EXPECT_FALSE(fs::exists(PathOf("board/top.ans.tmp.1.0")));
}

TEST_F(PosixFileSystemTest, AFolderClosedToNewFilesGetsTheFileRewrittenInPlace) {
  Put("TOP10.ANS", "old");
  struct stat original {};
  ASSERT_EQ(stat(PathOf("TOP10.ANS").c_str(), &original), 0);
  for (int errnoValue : {EACCES, EPERM}) {
    // Closes the folder to temporaries only. Opening "TOP10.ANS" itself still works, which the
    // rewrite in place depends on.
    FailOn("open", errnoValue, kTemporary);
    EXPECT_EQ(FailureNumber([&] { files_.ReplaceFile("TOP10.ANS", "atomic"); }),
              kErrorPermissionDenied);
    files_.ReplaceOrRewriteFile("TOP10.ANS", "in place");
    EXPECT_EQ(Contents("TOP10.ANS"), "in place");
    struct stat now {};
    ASSERT_EQ(stat(PathOf("TOP10.ANS").c_str(), &now), 0);
    // The same inode means the existing file was written again; a temporary renamed over it would
    // have brought a new one.
    EXPECT_EQ(now.st_ino, original.st_ino) << errnoValue;
  }
  // Any other failure to create the temporary is no reason to write in place.
  FailOn("open", ENOSPC, kTemporary);
  EXPECT_EQ(FailureNumber([&] { files_.ReplaceOrRewriteFile("TOP10.ANS", "x"); }), kErrorDiskFull);
  EXPECT_EQ(Contents("TOP10.ANS"), "in place");
}

TEST_F(PosixFileSystemTest, LockIsExclusiveAndItsWaitIsBounded) {
  // Two objects in one process must shut each other out here. Plain POSIX record locks belong to
  // the process and would let the second one in, so the lock has to belong to the opened file.
  PosixFileSystem otherNode(folder_);
  // Keeps the test short; the default would have it wait ten seconds for the expected failure.
  otherNode.SetLockWaitLimit(std::chrono::milliseconds(30));
  std::string detail;
  {
    // Needs a name: an unnamed result would be destroyed, and the lock released, at the end of
    // this statement.
    const auto held = files_.LockExclusive("Quarr.dat.lck");
    try {
      otherNode.LockExclusive("Quarr.dat.lck");
      ADD_FAILURE() << "a second lock was granted";
    } catch (const RuntimeFailure& failure) {
      EXPECT_EQ(failure.number, kErrorPathFileAccess);
      detail = failure.detail;
    }
  }
  EXPECT_EQ(detail, "Quarr.dat.lck: lock: still held by another process after 30 ms");
  // Released with its holder, as a dead node's lock is released with its descriptors.
  EXPECT_NE(otherNode.LockExclusive("Quarr.dat.lck"), nullptr);
}

TEST_F(PosixFileSystemTest, SharedLocksWaitOnlyForTheExclusiveOne) {
  PosixFileSystem reader(folder_);
  reader.SetLockWaitLimit(std::chrono::milliseconds(30));
  // Never made by a reader: one that may not write the folder could not.
  EXPECT_EQ(FailureNumber([&] { reader.LockShared("Quarr.dat.lck"); }), kErrorFileNotFound);
  // A failed shared lock must not leave a lock file behind either.
  EXPECT_FALSE(fs::exists(folder_ + "/Quarr.dat.lck"));
  {
    const auto held = files_.LockExclusive("Quarr.dat.lck");
    EXPECT_EQ(FailureNumber([&] { reader.LockShared("Quarr.dat.lck"); }), kErrorPathFileAccess);
  }
  {
    // While this shared lock is held, a second reader gets in at once, but a writer runs into its
    // wait limit.
    const auto first = reader.LockShared("Quarr.dat.lck");
    EXPECT_NE(PosixFileSystem(folder_).LockShared("Quarr.dat.lck"), nullptr);
    PosixFileSystem writer(folder_);
    writer.SetLockWaitLimit(std::chrono::milliseconds(30));
    EXPECT_EQ(FailureNumber([&] { writer.LockExclusive("Quarr.dat.lck"); }), kErrorPathFileAccess);
  }
  // A lock file the reader may only read is enough.
  fs::permissions(folder_ + "/Quarr.dat.lck", fs::perms::owner_read);
  // The shared lock must therefore open the file for reading alone. Run as root this shows less,
  // because permission bits do not hold root back.
  EXPECT_NE(reader.LockShared("Quarr.dat.lck"), nullptr);
}

TEST_F(PosixFileSystemTest, FailuresNameTheFileTheOperationAndTheSystemsMessage) {
  Put("Quarr.dat", "old");
  const struct {
    const char* operation;
    int errnoValue;
    std::function<void()> call;
    const char* detail;
  } cases[] = {
      {"", 0, [&] { files_.ReadFile("missing", kNoLimit); },
       "missing: open: No such file or directory"},
      {"", 0, [&] { files_.ReadFile("nowhere/x", kNoLimit); },
       "nowhere/x: open: No such file or directory"},
      {"read", EIO, [&] { files_.ReadFile("Quarr.dat", kNoLimit); },
       "Quarr.dat: read: Input/output error"},
      {"write", ENOSPC, [&] { files_.AppendFile("Quarr.Log", "x"); },
       "Quarr.Log: write: No space left on device"},
      {"rename", EACCES, [&] { files_.ReplaceFile("Quarr.dat", "x"); },
       "Quarr.dat: rename: Permission denied"},
      {"lock", ENOLCK, [&] { files_.LockExclusive("Quarr.dat.lck"); },
       "Quarr.dat.lck: lock: No locks available"},
      {"", 0, [&] { files_.ReadFile("", kNoLimit); }, "(no name): open: empty file name"},
  };
  for (const auto& c : cases) {
    // For the cases with an empty operation this puts in a hook that matches nothing, which also
    // clears the previous case's fault.
    FailOn(c.operation, c.errnoValue);
    try {
      c.call();
      ADD_FAILURE() << c.detail << " did not fail";
    } catch (const RuntimeFailure& failure) {
      // Details give the path as the caller wrote it, without the base folder. A failed rename is
      // reported under the target's name, not the temporary's.
      EXPECT_EQ(failure.detail, c.detail);
    }
  }
  EXPECT_EQ(PosixFileSystem(".").Resolve("x"), "./x");
}

// A read stops one byte past its limit, whatever the file is: a device that never ends, a
// FIFO that is fed for ever, a FIFO that no one writes.
TEST_F(PosixFileSystemTest, ReadsStopAtTheirLimitAndNameTheFile) {
  Put("Quarr.txt", std::string(100, 'x'));
  EXPECT_EQ(files_.ReadFile("Quarr.txt", 100), std::string(100, 'x'));
  // Both returns have to be std::string for the lambda's return type to be deduced, hence the
  // explicit string at the end.
  const auto detailOf = [&](const std::string& path, std::size_t limit) {
    try {
      files_.ReadFile(path, limit);
    } catch (const RuntimeFailure& failure) {
      EXPECT_EQ(failure.number, kErrorPathFileAccess) << path;
      return failure.detail;
    }
    return std::string("no failure");
  };
  // A file of exactly the limit is read, as above; one byte more fails. Limits appear in the
  // message as bytes or KB: 99 stays "99 bytes", 65536 becomes "64 KB".
  EXPECT_EQ(detailOf("Quarr.txt", 99), "Quarr.txt: read: larger than 99 bytes");
  EXPECT_EQ(detailOf("/dev/zero", 64 * 1024), "/dev/zero: read: larger than 64 KB");

  ASSERT_EQ(mkfifo(PathOf("fifo").c_str(), 0600), 0);
  // Opening a FIFO for reading normally waits for a writer. The layer must not, or this call would
  // hang; with no writer it sees the end of the file at once.
  EXPECT_EQ(files_.ReadFile("fifo", 10), "");
  // A writer that never stops. The test holds a reading end of its own, so that the writer
  // neither waits for the door's open nor fails before it; closing it lets the writer go.
  const int holder = open(PathOf("fifo").c_str(), O_RDWR);
  const int feed = open(PathOf("fifo").c_str(), O_WRONLY);
  ASSERT_GE(holder, 0);
  ASSERT_GE(feed, 0);
  std::thread writer([feed] {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    // With SIGPIPE blocked in this thread, a write without readers returns an error and ends the
    // loop; otherwise the signal would kill the whole test program.
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    const std::string chunk(4096, 'y');
    while (write(feed, chunk.data(), chunk.size()) > 0) {
    }
  });
  EXPECT_EQ(detailOf("fifo", 8 * 1024), "fifo: read: larger than 8 KB");
  // This order is needed: closing the last reading end makes the writer's blocked write fail, then
  // the thread can be joined, and only then is the descriptor it uses closed.
  close(holder);
  writer.join();
  close(feed);
}

TEST_F(PosixFileSystemTest, AnAppendedLineIsOneWrite) {
  int writes = 0;
  files_.SetFaultHook([&](const char* op, const std::string&) {
    // The hook runs before each low-level write, so 4002 bytes sent in two pieces would count as
    // two. In a log shared by several processes, another line could land between them.
    if (std::string(op) == "write") ++writes;
    return 0;
  });
  files_.AppendFile("Quarr.Err", std::string(4000, 'x') + "\r\n");
  EXPECT_EQ(writes, 1);
}

TEST_F(PosixFileSystemTest, ReplaceKeepsTheOwnerWhereItMaySetIt) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
  Put("TOP10.ANS", "old");
  // Neither number is root's 0, so a new file left with its creator's owner or group would be
  // noticed.
  ASSERT_EQ(chown(PathOf("TOP10.ANS").c_str(), 4321, 8765), 0);
  files_.ReplaceFile("TOP10.ANS", "new");
  struct stat status {};
  ASSERT_EQ(stat(PathOf("TOP10.ANS").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 4321u);
  EXPECT_EQ(status.st_gid, 8765u);
}

TEST_F(PosixFileSystemTest, ReplaceKeepsThePermissionBits) {
  Put("Quarr.dat", "old");
  ASSERT_EQ(chmod(PathOf("Quarr.dat").c_str(), 0640), 0);
  files_.ReplaceFile("Quarr.dat", "new");
  EXPECT_EQ(PermissionBits("Quarr.dat"), 0640u);
  // A second, different mode shows that the bits come from the file being replaced and are not a
  // fixed value.
  ASSERT_EQ(chmod(PathOf("Quarr.dat").c_str(), 0604), 0);
  files_.ReplaceFile("Quarr.dat", "newer");
  EXPECT_EQ(PermissionBits("Quarr.dat"), 0604u);

  // A new file gets the usual 0666 less the umask, like any other file the door creates.
  const mode_t mask = umask(027);
  // With the umask 027, 0666 becomes 0640. The umask belongs to the whole process, so it is put
  // back before the results are checked.
  files_.ReplaceFile("fresh.dat", "x");
  files_.AppendFile("fresh.log", "x");
  umask(mask);
  EXPECT_EQ(PermissionBits("fresh.dat"), 0640u);
  EXPECT_EQ(PermissionBits("fresh.log"), 0640u);
}

TEST_F(PosixFileSystemTest, FolderModeHasTheStickyBitAndNothingForWhatIsNoFolder) {
  fs::create_directory(PathOf("shared"));
  // Set by chmod because a mode given at creation would be cut by the umask. The leading 1 is the
  // sticky bit, which FolderMode must report along with the permission bits.
  ASSERT_EQ(chmod(PathOf("shared").c_str(), 01777), 0);
  EXPECT_EQ(files_.FolderMode("shared"), 01777u);
  EXPECT_EQ(files_.FolderMode("."), 0700u);  // the base folder, as mkdtemp made it
  EXPECT_EQ(files_.FolderMode(folder_ + "/shared"), 01777u);
  Put("file", "");
  EXPECT_EQ(files_.FolderMode("file"), std::nullopt);
  EXPECT_EQ(files_.FolderMode("missing"), std::nullopt);
  EXPECT_EQ(files_.FolderMode("file/below"), std::nullopt);
  // Being refused a look is not the same as there being no folder: this case throws, while a
  // missing path or a plain file gives an empty result.
  FailOn("stat", EACCES, "shared");
  EXPECT_EQ(FailureNumber([&] { files_.FolderMode("shared"); }), kErrorPermissionDenied);
}

}  // namespace
}  // namespace quarrigan
