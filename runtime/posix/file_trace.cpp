// The trace file: opened once, appended to one whole line at a time.
#include "runtime/posix/file_trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace quarrigan {

namespace {

// The wall clock in UTC, as "2026-12-25 21:58:45 UTC".
std::string WallClockText() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
  return std::string(text, length);
}

}  // namespace

std::unique_ptr<FileTrace> FileTrace::Open(const std::string& path, std::string& error) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<FileTrace> trace(new FileTrace(fd));
  trace->Write("quarrigan trace: process " + std::to_string(getpid()) + ", started " +
               WallClockText() + "\n");
  return trace;
}

FileTrace::FileTrace(int fd) : fd_(fd), start_(std::chrono::steady_clock::now()) {}

FileTrace::~FileTrace() { close(fd_); }

void FileTrace::Line(std::string_view topic, std::string_view text) {
  const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start_);
  std::string line = std::to_string(getpid()) + " " + std::to_string(since.count()) + " ms ";
  line += topic;
  line += ": ";
  // One line each: a line end inside the text would read as a line of its own.
  for (char c : text) line += c == '\n' || c == '\r' ? ' ' : c;
  line += '\n';
  Write(line);
}

void FileTrace::Write(const std::string& line) {
  // A trace that cannot be written must not end the visit; what is lost is only the trace.
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t wrote = write(fd_, line.data() + done, line.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    done += static_cast<std::size_t>(wrote);
  }
}

}  // namespace quarrigan
