// A folder of its own for one test.
#include "testing/temporary_folder.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace quarrigan {

TemporaryFolder::TemporaryFolder(const std::string& prefix)
    : path_((std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string()) {
  if (mkdtemp(path_.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + path_);
}

TemporaryFolder::~TemporaryFolder() {
  // A test that failed half-way may leave what cannot be removed; that is no new failure.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace quarrigan
