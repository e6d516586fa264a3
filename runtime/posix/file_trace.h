// The trace written to a file the sysop names: the wall clock at the top, then each line with
// the milliseconds since the start on the monotonic clock. Each line is one append, so that
// the nodes of a board may share one file; the process number tells them apart.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/trace.h"

namespace quarrigan {

class FileTrace : public Trace {
 public:
  // The file opened for appending (made, readable by its owner alone, where it is not there),
  // and its first line written; nullptr with `error` set when it cannot be.
  static std::unique_ptr<FileTrace> Open(const std::string& path, std::string& error);
  ~FileTrace() override;
  FileTrace(const FileTrace&) = delete;
  FileTrace& operator=(const FileTrace&) = delete;

  bool On() const override { return true; }
  void Line(std::string_view topic, std::string_view text) override;

 private:
  explicit FileTrace(int fd);
  void Write(const std::string& line);

  int fd_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace quarrigan
