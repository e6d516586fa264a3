// A folder of its own for one test, under the system's temporary folder.
#pragma once

#include <string>

namespace quarrigan {

// Made empty (mode 0700) on construction, removed with all it holds on destruction.
class TemporaryFolder {
 public:
  // The folder's name starts with prefix; throws std::runtime_error when it cannot be made.
  explicit TemporaryFolder(const std::string& prefix);
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace quarrigan
