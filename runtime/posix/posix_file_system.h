// FileSystem on POSIX calls, relative paths taken from a base folder.
// Tests inject faults here: the Nth low-level operation fails with a chosen errno.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "runtime/file_system.h"
#include "runtime/trace.h"

struct stat;

namespace quarrigan {

class PosixFileSystem : public FileSystem {
 public:
  // Called before every low-level operation ("open", "read", "write", "fsync", "rename",
  // "close", "stat", "lstat", "readlink", "fchmod", "unlink", "opendir", "lock") with the path
  // it works on (for "rename" the target); a non-zero result is the errno that operation
  // fails with.
  using FaultHook = std::function<int(const char* operation, const std::string& path)>;

  // How long a lock is waited for before the wait is a failure.
  static constexpr std::chrono::milliseconds kDefaultLockWaitLimit{10000};

  explicit PosixFileSystem(std::string baseFolder = ".");

  std::string ReadFile(const std::string& path, std::size_t limit) override;
  void AppendFile(const std::string& path, std::string_view data) override;
  void WriteFile(const std::string& path, std::string_view data) override;
  void ReplaceFile(const std::string& path, std::string_view data) override;
  void ReplaceOrRewriteFile(const std::string& path, std::string_view data) override;
  void CheckReplaceable(const std::string& path) override;
  void RemoveStaleTemporaries(const std::string& path) override;
  std::unique_ptr<FileLock> LockExclusive(const std::string& path) override;
  std::optional<unsigned> FolderMode(const std::string& folder) override;
  std::unique_ptr<FileLock> LockShared(const std::string& path) override;

  void SetFaultHook(FaultHook hook) { faultHook_ = std::move(hook); }
  void SetLockWaitLimit(std::chrono::milliseconds limit) { lockWaitLimit_ = limit; }
  // Where each lock's wait is traced.
  void SetTrace(Trace& trace) { trace_ = &trace; }
  // The longest time a lock was waited for, for measurements.
  std::chrono::nanoseconds LongestLockWait() const { return longestLockWait_; }
  // The path as opened: absolute paths as they are, relative ones under the base folder.
  std::string Resolve(const std::string& path) const;

 private:
  class HeldLock;
  std::unique_ptr<FileLock> Lock(const std::string& path, bool exclusive);

  int Fault(const char* operation, const std::string& path) const;
  // The path as the sysop knows it: relative to the base folder where it lies inside it.
  std::string Shown(const std::string& path) const;
  [[noreturn]] void Fail(int errnoValue, const char* operation, const std::string& path) const;

  // The low-level steps. Each asks Fault first; the throwing ones throw RuntimeFailure.
  void CheckName(const std::string& path) const;
  [[noreturn]] void FailOpen(int errnoValue, const std::string& path) const;
  // A descriptor, or minus the errno.
  int TryOpen(const std::string& path, int flags, unsigned mode) const;
  int Open(const std::string& path, int flags, unsigned mode) const;
  // 0 or the errno; permissionBits is set on success.
  int Stat(const std::string& path, unsigned& permissionBits) const;
  int Stat(const std::string& path, struct stat& status) const;
  struct LinkFailure {
    int errnoValue = 0;
    const char* operation = "";
  };
  // Sets target to the file a chain of symbolic links ends at, path itself when it is no
  // link.
  LinkFailure FollowLinks(const std::string& path, std::string& target) const;
  // The file a replacement of path writes: where the chain of links from the resolved path
  // ends. Throws RuntimeFailure when the chain cannot be followed.
  std::string ReplacedFile(const std::string& path) const;
  // Fails once more than limit bytes came, without reading on.
  std::string ReadAll(int fd, const std::string& path, std::size_t limit) const;
  void WriteAll(int fd, std::string_view data, const std::string& path) const;
  // 0 or the errno.
  int Sync(int fd, const std::string& path) const;
  void Close(int fd, const std::string& path) const;
  // Best effort: used only to clean up after another failure.
  void Remove(const std::string& path) const;
  // Opens a new temporary file beside target, its name in tempPath: a descriptor, or minus
  // the errno.
  int CreateTemporary(const std::string& target, std::string& tempPath);
  void Replace(const std::string& path, std::string_view data, bool rewriteWhenFolderClosed);
  void Rewrite(const std::string& resolved, std::string_view data) const;

  std::string baseFolder_;
  FaultHook faultHook_;
  std::chrono::milliseconds lockWaitLimit_ = kDefaultLockWaitLimit;
  Trace* trace_ = &NoTrace();
  std::chrono::nanoseconds longestLockWait_{0};
  unsigned temporaryCount_ = 0;
};

}  // namespace quarrigan
