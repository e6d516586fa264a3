// The door's files held in memory.
#include "testing/memory_file_system.h"

#include <cerrno>

#include "runtime/endings.h"
#include "runtime/error_numbers.h"

namespace quarrigan {

std::string MemoryFileSystem::ReadFile(const std::string& path, std::size_t limit) {
  const auto found = files.find(path);
  // The code below needs this call not to return, since found then points at no entry.
  if (found == files.end()) FailWithErrno(ENOENT, path, "open");
  // A file of exactly limit bytes is still read; one byte more fails.
  if (found->second.size() > limit) {
    throw RuntimeFailure{kErrorPathFileAccess, TooLargeDetail(path, limit)};
  }
  return found->second;
}

void MemoryFileSystem::AppendFile(const std::string& path, std::string_view data) {
  // A path not yet in the map is created empty first, so appending also makes new files.
  files[path].append(data);
}

void MemoryFileSystem::WriteFile(const std::string& path, std::string_view data) {
  files[path] = std::string(data);
}

void MemoryFileSystem::ReplaceFile(const std::string& path, std::string_view data) {
  // The map entry changes in one step with no temporary file, so replacing is the same as writing
  // here.
  files[path] = std::string(data);
}

void MemoryFileSystem::ReplaceOrRewriteFile(const std::string& path, std::string_view data) {
  files[path] = std::string(data);
}

std::unique_ptr<FileLock> MemoryFileSystem::LockExclusive(const std::string& path) {
  // Makes an empty file when there is none and leaves existing contents alone. LockShared never
  // creates one, so on a fresh path it succeeds only after something like this has made the file.
  files.try_emplace(path);
  return std::make_unique<FileLock>();
}

std::optional<unsigned> MemoryFileSystem::FolderMode(const std::string& folder) {
  const auto found = folderModes.find(folder);
  // A mode is returned in either case; the optional is never empty here.
  return found == folderModes.end() ? 0755u : found->second;
}

std::unique_ptr<FileLock> MemoryFileSystem::LockShared(const std::string& path) {
  // A missing lock file fails as it would on disk.
  if (files.find(path) == files.end()) FailWithErrno(ENOENT, path, "open");
  return std::make_unique<FileLock>();
}

}  // namespace quarrigan
