// FileSystem on POSIX calls, relative paths taken from a base folder.
#include "runtime/posix/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "runtime/endings.h"
#include "runtime/error_numbers.h"

namespace quarrigan {

namespace {

constexpr mode_t kNewFileMode = 0666;  // before the umask
constexpr mode_t kPermissionBits = 0777;
constexpr std::size_t kReadChunk = 64 * 1024;
// Temporary names tried beside the target before giving up; a crash can leave one behind.
constexpr int kTempNameTries = 100;

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string TempName(const std::string& target, int attempt) {
  if (attempt == 0) return target + ".tmp";
  return target + ".tmp" + std::to_string(attempt);
}

// Closes the descriptor it holds when unwinding leaves it open.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }

  int Get() const { return fd_; }
  // Gives up the descriptor; the caller closes it.
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

}  // namespace

PosixFileSystem::PosixFileSystem(std::string baseFolder) : baseFolder_(std::move(baseFolder)) {}

std::string PosixFileSystem::Resolve(const std::string& path) const {
  if (!path.empty() && path.front() == '/') return path;
  if (!baseFolder_.empty() && baseFolder_.back() == '/') return baseFolder_ + path;
  return baseFolder_ + "/" + path;
}

int PosixFileSystem::Fault(const char* operation, const std::string& path) const {
  if (!faultHook_) return 0;
  return faultHook_(operation, path);
}

void PosixFileSystem::CheckName(const std::string& path) const {
  if (path.empty()) throw RuntimeFailure{kErrorBadFileName};
}

void PosixFileSystem::FailOpen(int errnoValue, const std::string& path) const {
  // ENOENT covers a missing folder as well as a missing file; they carry different numbers.
  if (errnoValue == ENOENT) {
    unsigned ignored = 0;
    if (Stat(FolderOf(path), ignored) == ENOENT) throw RuntimeFailure{kErrorPathNotFound};
  }
  FailWithErrno(errnoValue);
}

int PosixFileSystem::TryOpen(const std::string& path, int flags, unsigned mode) const {
  for (;;) {
    int failure = Fault("open", path);
    if (failure == 0) {
      const int fd = open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
      if (fd >= 0) return fd;
      failure = errno;
    }
    if (failure != EINTR) return -failure;
  }
}

int PosixFileSystem::Open(const std::string& path, int flags, unsigned mode) const {
  const int fd = TryOpen(path, flags, mode);
  if (fd < 0) FailOpen(-fd, path);
  return fd;
}

int PosixFileSystem::Stat(const std::string& path, unsigned& permissionBits) const {
  if (const int fault = Fault("stat", path); fault != 0) return fault;
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return errno;
  permissionBits = status.st_mode & kPermissionBits;
  return 0;
}

std::string PosixFileSystem::ReadAll(int fd, const std::string& path) const {
  std::string contents;
  char buffer[kReadChunk];
  for (;;) {
    ssize_t got = -1;
    int failure = Fault("read", path);
    if (failure == 0) {
      got = read(fd, buffer, sizeof buffer);
      if (got < 0) failure = errno;
    }
    if (failure == EINTR) continue;
    if (failure != 0) FailWithErrno(failure);
    if (got == 0) return contents;
    contents.append(buffer, static_cast<std::size_t>(got));
  }
}

void PosixFileSystem::WriteAll(int fd, std::string_view data, const std::string& path) const {
  while (!data.empty()) {
    ssize_t written = -1;
    int failure = Fault("write", path);
    if (failure == 0) {
      written = write(fd, data.data(), data.size());
      if (written < 0) failure = errno;
    }
    if (failure == EINTR) continue;
    if (failure != 0) FailWithErrno(failure);
    // A short write leaves the rest for the next pass.
    data.remove_prefix(static_cast<std::size_t>(written));
  }
}

int PosixFileSystem::Sync(int fd, const std::string& path) const {
  for (;;) {
    int failure = Fault("fsync", path);
    if (failure == 0 && fsync(fd) != 0) failure = errno;
    if (failure != EINTR) return failure;
  }
}

void PosixFileSystem::Close(int fd, const std::string& path) const {
  const int fault = Fault("close", path);
  // Linux frees the descriptor even when close reports an error, so it is never retried.
  const int result = close(fd);
  int failure = fault;
  if (failure == 0 && result != 0) failure = errno;
  if (failure != 0 && failure != EINTR) FailWithErrno(failure);
}

void PosixFileSystem::Remove(const std::string& path) const {
  if (Fault("unlink", path) != 0) return;
  unlink(path.c_str());
}

std::string PosixFileSystem::ReadFile(const std::string& path) {
  CheckName(path);
  const std::string resolved = Resolve(path);
  Descriptor file(Open(resolved, O_RDONLY, 0));
  std::string contents = ReadAll(file.Get(), resolved);
  Close(file.Release(), resolved);
  return contents;
}

void PosixFileSystem::AppendFile(const std::string& path, std::string_view data) {
  CheckName(path);
  const std::string resolved = Resolve(path);
  Descriptor file(Open(resolved, O_WRONLY | O_APPEND | O_CREAT, kNewFileMode));
  WriteAll(file.Get(), data, resolved);
  Close(file.Release(), resolved);
}

void PosixFileSystem::WriteFile(const std::string& path, std::string_view data) {
  CheckName(path);
  const std::string resolved = Resolve(path);
  Descriptor file(Open(resolved, O_WRONLY | O_TRUNC | O_CREAT, kNewFileMode));
  WriteAll(file.Get(), data, resolved);
  Close(file.Release(), resolved);
}

void PosixFileSystem::ReplaceFile(const std::string& path, std::string_view data) {
  CheckName(path);
  const std::string target = Resolve(path);

  // O_EXCL: a second door saving the same file at the same moment takes another name.
  std::string tempPath;
  int tempFd = -1;
  for (int attempt = 0; tempFd < 0; ++attempt) {
    tempPath = TempName(target, attempt);
    tempFd = TryOpen(tempPath, O_WRONLY | O_CREAT | O_EXCL, kNewFileMode);
    const bool nameTaken = tempFd == -EEXIST && attempt + 1 < kTempNameTries;
    if (tempFd < 0 && !nameTaken) FailOpen(-tempFd, tempPath);
  }
  Descriptor temp(tempFd);
  // Until the rename has happened, any failure removes the temporary file.
  struct TempRemover {
    const PosixFileSystem& files;
    const std::string& path;
    bool armed = true;
    ~TempRemover() {
      if (armed) files.Remove(path);
    }
  } remover{*this, tempPath};

  WriteAll(temp.Get(), data, tempPath);
  unsigned targetBits = 0;
  const int statFailure = Stat(target, targetBits);
  if (statFailure == 0) {
    // Set before the flush, so that the flush covers the bits too.
    int failure = Fault("fchmod", tempPath);
    if (failure == 0 && fchmod(temp.Get(), static_cast<mode_t>(targetBits)) != 0) {
      failure = errno;
    }
    if (failure != 0) FailWithErrno(failure);
  } else if (statFailure != ENOENT) {
    FailWithErrno(statFailure);
  }
  if (const int failure = Sync(temp.Get(), tempPath); failure != 0) FailWithErrno(failure);
  Close(temp.Release(), tempPath);

  int renameFailure = Fault("rename", target);
  if (renameFailure == 0 && rename(tempPath.c_str(), target.c_str()) != 0) renameFailure = errno;
  if (renameFailure != 0) FailWithErrno(renameFailure);
  remover.armed = false;

  // The rename is made durable by flushing the folder that holds the name.
  const std::string folder = FolderOf(target);
  Descriptor folderFd(Open(folder, O_RDONLY | O_DIRECTORY, 0));
  const int folderFailure = Sync(folderFd.Get(), folder);
  // Some file systems cannot flush a folder; the new file is in place all the same.
  if (folderFailure != 0 && folderFailure != EINVAL && folderFailure != ENOTSUP) {
    FailWithErrno(folderFailure);
  }
  Close(folderFd.Release(), folder);
}

}  // namespace quarrigan
