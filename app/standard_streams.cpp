// The standard streams and the caller's connection.
#include "app/standard_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarrigan {

bool SameFile(int first, int second) {
  struct stat a {};
  struct stat b {};
  if (first < 0 || second < 0 || fstat(first, &a) != 0 || fstat(second, &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// inetd hands the connection over as all three streams.
int TakeConnection(const LaunchOptions& options) {
  if (options.socketDescriptor) return *options.socketDescriptor;
  const int connection = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
  if (connection < 0) return -1;
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) return connection;
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (SameFile(fd, connection)) dup2(null, fd);
  }
  close(null);
  return connection;
}

}  // namespace quarrigan
