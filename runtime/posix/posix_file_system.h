// FileSystem on POSIX calls, relative paths taken from a base folder.
// Tests inject faults here: the Nth low-level operation fails with a chosen errno.
#pragma once

#include <functional>
#include <string>

#include "runtime/file_system.h"

namespace quarrigan {

class PosixFileSystem : public FileSystem {
 public:
  // Called before every low-level operation ("open", "read", "write", "fsync", "rename",
  // "close", "stat", "fchmod", "unlink") with the path it works on (for "rename" the target);
  // a non-zero result is the errno that operation fails with.
  using FaultHook = std::function<int(const char* operation, const std::string& path)>;

  explicit PosixFileSystem(std::string baseFolder = ".");

  std::string ReadFile(const std::string& path) override;
  void AppendFile(const std::string& path, std::string_view data) override;
  void WriteFile(const std::string& path, std::string_view data) override;
  void ReplaceFile(const std::string& path, std::string_view data) override;

  void SetFaultHook(FaultHook hook) { faultHook_ = std::move(hook); }
  // The path as opened: absolute paths as they are, relative ones under the base folder.
  std::string Resolve(const std::string& path) const;

 private:
  int Fault(const char* operation, const std::string& path) const;

  // The low-level steps. Each asks Fault first; the throwing ones throw RuntimeFailure.
  void CheckName(const std::string& path) const;
  [[noreturn]] void FailOpen(int errnoValue, const std::string& path) const;
  // A descriptor, or minus the errno.
  int TryOpen(const std::string& path, int flags, unsigned mode) const;
  int Open(const std::string& path, int flags, unsigned mode) const;
  // 0 or the errno; permissionBits is set on success.
  int Stat(const std::string& path, unsigned& permissionBits) const;
  std::string ReadAll(int fd, const std::string& path) const;
  void WriteAll(int fd, std::string_view data, const std::string& path) const;
  // 0 or the errno.
  int Sync(int fd, const std::string& path) const;
  void Close(int fd, const std::string& path) const;
  // Best effort: used only to clean up after another failure.
  void Remove(const std::string& path) const;

  std::string baseFolder_;
  FaultHook faultHook_;
};

}  // namespace quarrigan
