// The door's files: whole-file reads, appends, truncating writes and atomic replacement.
// Every failure is thrown as a RuntimeFailure with the error number of its errno.
#pragma once

#include <string>
#include <string_view>

namespace quarrigan {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The whole contents of a file opened for reading.
  virtual std::string ReadFile(const std::string& path) = 0;
  // Opens for appending (created when missing), writes, closes.
  virtual void AppendFile(const std::string& path, std::string_view data) = 0;
  // Opens for writing (emptied first), writes, closes.
  virtual void WriteFile(const std::string& path, std::string_view data) = 0;
  // Writes a temporary file beside the target, flushes it, renames it over the target and
  // flushes the folder, keeping the target's permission bits; a failure leaves the old file.
  virtual void ReplaceFile(const std::string& path, std::string_view data) = 0;
};

}  // namespace quarrigan
