// The door's files: whole-file reads, appends, truncating writes, atomic replacement and the
// exclusive lock that nodes sharing one door folder take around every change of a shared file.
// Every failure is thrown as a RuntimeFailure with the error number of its errno and a detail
// naming the file, the operation and the system's message.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quarrigan {

// The detail of a file found larger than a read's limit: "DOOR32.SYS: read: larger than 64 KB".
std::string TooLargeDetail(const std::string& path, std::size_t limit);

// The folder that holds path's file: "." for a bare name, "/" for a file at the root.
std::string FolderOf(const std::string& path);

// A lock; destroying it releases the lock.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The whole contents of a file opened for reading, of at most limit bytes: a larger file
  // (or a device that never ends) fails, naming the file, once limit + 1 bytes were read.
  virtual std::string ReadFile(const std::string& path, std::size_t limit) = 0;
  // Opens for appending (created when missing), writes the data in one write, closes; lines
  // appended by several processes at once never mix.
  virtual void AppendFile(const std::string& path, std::string_view data) = 0;
  // Opens for writing (emptied first), writes, closes.
  virtual void WriteFile(const std::string& path, std::string_view data) = 0;
  // Writes a temporary file beside the target, flushes it, renames it over the target and
  // flushes the folder, keeping the target's permission bits; a failure leaves the old file.
  // A target that is a symbolic link keeps the link: the file it points to is replaced.
  virtual void ReplaceFile(const std::string& path, std::string_view data) = 0;
  // As ReplaceFile, but where the folder does not let the door create a file, the target is
  // rewritten in place instead.
  virtual void ReplaceOrRewriteFile(const std::string& path, std::string_view data) = 0;
  // Creates a temporary file beside path as a replacement of path would, and removes it, so
  // that a folder in which no replacement can be made is found before anything depends on it.
  virtual void CheckReplaceable(const std::string& path) = 0;
  // Removes what replacements of path killed half-way left behind. Only for a caller that
  // holds the lock every writer of path takes, so that no live temporary file is touched.
  virtual void RemoveStaleTemporaries(const std::string& path) = 0;
  // Takes the exclusive lock on the lock file at path (created when missing), waiting a
  // bounded time for another process to release it; the kernel releases it if this process
  // dies.
  virtual std::unique_ptr<FileLock> LockExclusive(const std::string& path) = 0;
  // The permission bits of a folder, the sticky bit among them, so that a folder others may
  // change is found before the door trusts what is in it; none when there is no such folder
  // (whatever needs it then fails on its own).
  virtual std::optional<unsigned> FolderMode(const std::string& folder) = 0;
  // A shared lock on the lock file at path, opened for reading only (never created), for a
  // reader that may not write the folder: it waits, within the same bound, while a writer
  // holds the exclusive lock.
  virtual std::unique_ptr<FileLock> LockShared(const std::string& path) = 0;
};

}  // namespace quarrigan
