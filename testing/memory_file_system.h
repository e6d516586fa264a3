// The door's files held in memory, for benchmarks and fuzzing: the door's own work measured or
// fed, without a disk or a temporary folder.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/file_system.h"

namespace quarrigan {

class MemoryFileSystem : public FileSystem {
 public:
  std::string ReadFile(const std::string& path, std::size_t limit) override;
  void AppendFile(const std::string& path, std::string_view data) override;
  void WriteFile(const std::string& path, std::string_view data) override;
  void ReplaceFile(const std::string& path, std::string_view data) override;
  void ReplaceOrRewriteFile(const std::string& path, std::string_view data) override;
  // Every file can be made here.
  void CheckReplaceable(const std::string&) override {}
  // Nothing is ever left half-written here.
  void RemoveStaleTemporaries(const std::string&) override {}
  // One process: the lock is always free.
  std::unique_ptr<FileLock> LockExclusive(const std::string& path) override;
  // A folder not given a mode here is its owner's alone (0755).
  std::optional<unsigned> FolderMode(const std::string& folder) override;
  std::unique_ptr<FileLock> LockShared(const std::string& path) override;

  // The files by path, to set up and to look at.
  std::map<std::string, std::string, std::less<>> files;
  std::map<std::string, unsigned, std::less<>> folderModes;
};

}  // namespace quarrigan
