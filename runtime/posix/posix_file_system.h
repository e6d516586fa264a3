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
  // "close", "stat"); a non-zero result is the errno that operation fails with.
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

  std::string baseFolder_;
  FaultHook faultHook_;
};

}  // namespace quarrigan
