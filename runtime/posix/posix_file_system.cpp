// FileSystem on POSIX calls, relative paths taken from a base folder.
#include "runtime/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "runtime/endings.h"
#include "runtime/error_numbers.h"
#include "runtime/posix/descriptor_read.h"
#include "runtime/posix/descriptor_write.h"
#include "runtime/posix/record_lock.h"

namespace quarrigan {

namespace {

constexpr mode_t kNewFileMode = 0666;  // before the umask
constexpr mode_t kPermissionBits = 0777;
// Temporary names tried beside the target before giving up. The names carry the process id,
// so only a name left by an earlier process with the same id can be taken.
constexpr int kTempNameTries = 100;
// Links followed from a replaced file to the file it names; a longer chain is a loop.
constexpr int kMaxLinkHops = 16;

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Every temporary name of a target starts so, the names of earlier versions included.
std::string TempPrefix(const std::string& target) { return NameOf(target) + ".tmp"; }

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The names the door's replacements take or took: ".tmp", ".tmp1" to ".tmp99" and
// ".tmp.<pid>.<n>" after the target's name. The bulletins live in the board's folder, where
// other files may start with the same letters (TOP10.ANS.tmpl), and those are the board's.
bool IsOwnTemporary(std::string_view name, std::string_view prefix) {
  if (name.substr(0, prefix.size()) != prefix) return false;
  const std::string_view rest = name.substr(prefix.size());
  if (rest.empty()) return true;
  if (rest.front() != '.') return AllDigits(rest) && rest.front() != '0' && rest.size() <= 2;
  const std::size_t dot = rest.find('.', 1);
  return dot != std::string_view::npos && AllDigits(rest.substr(1, dot - 1)) &&
         AllDigits(rest.substr(dot + 1));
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

// The board may read its bulletins as another user, through the group: the new file keeps the
// old one's owner where the door may set it (as root), else at least its group.
void KeepOwner(int fd, uid_t owner, gid_t group) {
  if (fchown(fd, owner, group) != 0 && fchown(fd, static_cast<uid_t>(-1), group) != 0) {
    // Neither is allowed: the file stays the door's, as every file the door creates is.
  }
}

}  // namespace

// Closing the descriptor releases the lock, as the kernel does when the process dies.
class PosixFileSystem::HeldLock : public FileLock {
 public:
  explicit HeldLock(int fd) : fd_(fd) {}
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  ~HeldLock() override { close(fd_); }

 private:
  int fd_;
};

PosixFileSystem::PosixFileSystem(std::string baseFolder) : baseFolder_(std::move(baseFolder)) {}

std::string PosixFileSystem::Resolve(const std::string& path) const {
  if (!path.empty() && path.front() == '/') return path;
  if (!baseFolder_.empty() && baseFolder_.back() == '/') return baseFolder_ + path;
  return baseFolder_ + "/" + path;
}

std::string PosixFileSystem::Shown(const std::string& path) const {
  const std::string base =
      !baseFolder_.empty() && baseFolder_.back() == '/' ? baseFolder_ : baseFolder_ + "/";
  if (path.size() > base.size() && path.compare(0, base.size(), base) == 0) {
    return path.substr(base.size());
  }
  return path;
}

int PosixFileSystem::Fault(const char* operation, const std::string& path) const {
  if (!faultHook_) return 0;
  return faultHook_(operation, path);
}

void PosixFileSystem::Fail(int errnoValue, const char* operation, const std::string& path) const {
  FailWithErrno(errnoValue, Shown(path), operation);
}

void PosixFileSystem::CheckName(const std::string& path) const {
  if (path.empty()) throw RuntimeFailure{kErrorBadFileName, "(no name): open: empty file name"};
}

void PosixFileSystem::FailOpen(int errnoValue, const std::string& path) const {
  // ENOENT covers a missing folder as well as a missing file; they carry different numbers.
  if (errnoValue == ENOENT) {
    unsigned ignored = 0;
    if (Stat(FolderOf(path), ignored) == ENOENT) {
      throw RuntimeFailure{kErrorPathNotFound, FailureDetail(Shown(path), "open", ENOENT)};
    }
  }
  Fail(errnoValue, "open", path);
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
  struct stat status {};
  const int failure = Stat(path, status);
  if (failure == 0) permissionBits = status.st_mode & kPermissionBits;
  return failure;
}

int PosixFileSystem::Stat(const std::string& path, struct stat& status) const {
  if (const int fault = Fault("stat", path); fault != 0) return fault;
  if (stat(path.c_str(), &status) != 0) return errno;
  return 0;
}

PosixFileSystem::LinkFailure PosixFileSystem::FollowLinks(const std::string& path,
                                                          std::string& target) const {
  target = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat status {};
    int failure = Fault("lstat", target);
    if (failure == 0 && lstat(target.c_str(), &status) != 0) failure = errno;
    // A file that is not there yet is created under this name.
    if (failure == ENOENT) return {};
    if (failure != 0) return {failure, "lstat"};
    if (!S_ISLNK(status.st_mode)) return {};

    std::vector<char> buffer(static_cast<std::size_t>(std::max<off_t>(status.st_size, 255)) + 1);
    ssize_t length = -1;
    failure = Fault("readlink", target);
    if (failure == 0) {
      length = readlink(target.c_str(), buffer.data(), buffer.size());
      if (length < 0) failure = errno;
    }
    if (failure != 0) return {failure, "readlink"};
    const std::string link(buffer.data(), static_cast<std::size_t>(length));
    target = !link.empty() && link.front() == '/' ? link : FolderOf(target) + "/" + link;
  }
  target = path;
  return {ELOOP, "readlink"};
}

std::string PosixFileSystem::ReadAll(int fd, const std::string& path, std::size_t limit) const {
  std::string contents;
  char buffer[kReadChunk];
  for (;;) {
    // One byte past the limit is enough to know the file is too large.
    const std::size_t room = limit - contents.size();
    const std::size_t wanted = room < sizeof buffer ? room + 1 : sizeof buffer;
    ssize_t got = -1;
    int failure = Fault("read", path);
    if (failure == 0) {
      got = read(fd, buffer, wanted);
      if (got < 0) failure = errno;
    }
    if (failure == EINTR) continue;
    if (failure != 0) Fail(failure, "read", path);
    if (got == 0) return contents;
    contents.append(buffer, static_cast<std::size_t>(got));
    if (contents.size() > limit) {
      throw RuntimeFailure{kErrorPathFileAccess, TooLargeDetail(Shown(path), limit)};
    }
  }
}

void PosixFileSystem::WriteAll(int fd, std::string_view data, const std::string& path) const {
  if (data.empty()) return;
  int failure = Fault("write", path);
  while (failure == EINTR) failure = Fault("write", path);  // an interruption is tried again
  if (failure != 0) Fail(failure, "write", path);
  // A file never holds a write back, so the stall limit is never reached.
  const WriteResult result = WriteFully(fd, data, false, kDefaultWriteStallLimit, false);
  if (result.outcome == WriteOutcome::kFailed) Fail(result.errnoValue, "write", path);
  if (result.outcome == WriteOutcome::kStalled) Fail(ETIMEDOUT, "write", path);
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
  if (failure != 0 && failure != EINTR) Fail(failure, "close", path);
}

void PosixFileSystem::Remove(const std::string& path) const {
  if (Fault("unlink", path) != 0) return;
  unlink(path.c_str());
}

std::string PosixFileSystem::ReadFile(const std::string& path, std::size_t limit) {
  CheckName(path);
  const std::string resolved = Resolve(path);
  // Opened without waiting, so that a FIFO without a writer or a serial device named by
  // mistake cannot hold the door at the open; the reads then wait as for any file.
  Descriptor file(Open(resolved, O_RDONLY | O_NONBLOCK, 0));
  const int flags = fcntl(file.Get(), F_GETFL);
  if (flags < 0 || fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    Fail(errno, "fcntl", resolved);
  }
  std::string contents = ReadAll(file.Get(), resolved, limit);
  Close(file.Release(), resolved);
  return contents;
}

void PosixFileSystem::AppendFile(const std::string& path, std::string_view data) {
  CheckName(path);
  const std::string resolved = Resolve(path);
  // O_APPEND and one write: the kernel puts the whole line at the end, whoever else appends.
  Descriptor file(Open(resolved, O_WRONLY | O_APPEND | O_CREAT, kNewFileMode));
  WriteAll(file.Get(), data, resolved);
  Close(file.Release(), resolved);
}

void PosixFileSystem::WriteFile(const std::string& path, std::string_view data) {
  CheckName(path);
  Rewrite(Resolve(path), data);
}

void PosixFileSystem::Rewrite(const std::string& resolved, std::string_view data) const {
  Descriptor file(Open(resolved, O_WRONLY | O_TRUNC | O_CREAT, kNewFileMode));
  WriteAll(file.Get(), data, resolved);
  Close(file.Release(), resolved);
}

void PosixFileSystem::ReplaceFile(const std::string& path, std::string_view data) {
  Replace(path, data, false);
}

void PosixFileSystem::ReplaceOrRewriteFile(const std::string& path, std::string_view data) {
  Replace(path, data, true);
}

int PosixFileSystem::CreateTemporary(const std::string& target, std::string& tempPath) {
  // O_EXCL: a name left by a killed process with the same id is skipped, never reused.
  const std::string stem = target + ".tmp." + std::to_string(getpid()) + ".";
  for (int attempt = 0;; ++attempt) {
    tempPath = stem + std::to_string(temporaryCount_++);
    const int fd = TryOpen(tempPath, O_WRONLY | O_CREAT | O_EXCL, kNewFileMode);
    if (fd != -EEXIST || attempt + 1 >= kTempNameTries) return fd;
  }
}

std::string PosixFileSystem::ReplacedFile(const std::string& path) const {
  std::string target;
  const std::string resolved = Resolve(path);
  if (const LinkFailure link = FollowLinks(resolved, target); link.errnoValue != 0) {
    Fail(link.errnoValue, link.operation, resolved);
  }
  return target;
}

void PosixFileSystem::CheckReplaceable(const std::string& path) {
  CheckName(path);
  const std::string target = ReplacedFile(path);
  std::string tempPath;
  const int fd = CreateTemporary(target, tempPath);
  if (fd < 0) FailOpen(-fd, tempPath);
  // Nothing was written, so its close has nothing to report.
  close(fd);
  int failure = Fault("unlink", tempPath);
  if (failure == 0 && unlink(tempPath.c_str()) != 0) failure = errno;
  if (failure != 0) Fail(failure, "unlink", tempPath);
}

void PosixFileSystem::Replace(const std::string& path, std::string_view data,
                              bool rewriteWhenFolderClosed) {
  CheckName(path);
  const std::string target = ReplacedFile(path);

  std::string tempPath;
  const int tempFd = CreateTemporary(target, tempPath);
  if (tempFd < 0) {
    if (rewriteWhenFolderClosed && (tempFd == -EACCES || tempFd == -EPERM)) {
      Rewrite(target, data);
      return;
    }
    FailOpen(-tempFd, tempPath);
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
  struct stat targetStatus {};
  const int statFailure = Stat(target, targetStatus);
  if (statFailure == 0) {
    // Set before the flush, so that the flush covers the bits too.
    int failure = Fault("fchmod", tempPath);
    if (failure == 0 && fchmod(temp.Get(), targetStatus.st_mode & kPermissionBits) != 0) {
      failure = errno;
    }
    if (failure != 0) Fail(failure, "fchmod", tempPath);
    KeepOwner(temp.Get(), targetStatus.st_uid, targetStatus.st_gid);
  } else if (statFailure != ENOENT) {
    Fail(statFailure, "stat", target);
  }
  if (const int failure = Sync(temp.Get(), tempPath); failure != 0) {
    Fail(failure, "fsync", tempPath);
  }
  Close(temp.Release(), tempPath);

  int renameFailure = Fault("rename", target);
  if (renameFailure == 0 && rename(tempPath.c_str(), target.c_str()) != 0) renameFailure = errno;
  if (renameFailure != 0) Fail(renameFailure, "rename", target);
  remover.armed = false;

  // The rename is made durable by flushing the folder that holds the name.
  const std::string folder = FolderOf(target);
  Descriptor folderFd(Open(folder, O_RDONLY | O_DIRECTORY, 0));
  const int folderFailure = Sync(folderFd.Get(), folder);
  // Some file systems cannot flush a folder; the new file is in place all the same.
  if (folderFailure != 0 && folderFailure != EINVAL && folderFailure != ENOTSUP) {
    Fail(folderFailure, "fsync", folder);
  }
  Close(folderFd.Release(), folder);
}

void PosixFileSystem::RemoveStaleTemporaries(const std::string& path) {
  if (path.empty()) return;
  // The replacement that follows would fail on the same link.
  const std::string target = ReplacedFile(path);
  // Listing and removing are best effort: a temporary left in place blocks nothing, as the
  // names are unique.
  const std::string folder = FolderOf(target);
  const std::string prefix = TempPrefix(target);
  if (Fault("opendir", folder) != 0) return;
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return;
  std::vector<std::string> stale;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (IsOwnTemporary(name, prefix)) stale.push_back(name);
  }
  closedir(listing);
  for (const std::string& name : stale) Remove(folder + "/" + name);
}

std::optional<unsigned> PosixFileSystem::FolderMode(const std::string& folder) {
  const std::string resolved = Resolve(folder);
  struct stat status {};
  const int failure = Stat(resolved, status);
  if (failure == ENOENT || failure == ENOTDIR || (failure == 0 && !S_ISDIR(status.st_mode))) {
    return std::nullopt;
  }
  if (failure != 0) Fail(failure, "stat", resolved);
  return static_cast<unsigned>(status.st_mode & 07777);
}

std::unique_ptr<FileLock> PosixFileSystem::LockExclusive(const std::string& path) {
  return Lock(path, true);
}

std::unique_ptr<FileLock> PosixFileSystem::LockShared(const std::string& path) {
  return Lock(path, false);
}

std::unique_ptr<FileLock> PosixFileSystem::Lock(const std::string& path, bool exclusive) {
  CheckName(path);
  const std::string resolved = Resolve(path);
  Descriptor file(exclusive ? Open(resolved, O_RDWR | O_CREAT, kNewFileMode)
                            : Open(resolved, O_RDONLY, 0));
  const auto start = std::chrono::steady_clock::now();
  const auto fault = [this, &resolved] { return Fault("lock", resolved); };
  const int failure = exclusive ? TakeExclusiveLock(file.Get(), lockWaitLimit_, fault)
                                : TakeSharedLock(file.Get(), lockWaitLimit_, fault);
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  if (trace_->On()) {
    trace_->Line("lock", Shown(resolved) + (exclusive ? " (exclusive): " : " (shared): ") +
                             (failure == 0 ? "taken after " : "not taken after ") +
                             std::to_string(waited.count()) + " ms");
  }
  if (failure == ETIMEDOUT) {
    throw RuntimeFailure{kErrorPathFileAccess, Shown(resolved) +
                                                   ": lock: still held by another process after " +
                                                   std::to_string(lockWaitLimit_.count()) + " ms"};
  }
  if (failure != 0) Fail(failure, "lock", resolved);
  longestLockWait_ = std::max<std::chrono::nanoseconds>(longestLockWait_,
                                                        std::chrono::steady_clock::now() - start);
  return std::make_unique<HeldLock>(file.Release());
}

}  // namespace quarrigan
