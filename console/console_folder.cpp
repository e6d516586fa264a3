// Opening the console folder once, checking whose it is, and reaching into it by descriptor.
#include "console/console_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace quarrigan {

namespace {

constexpr std::string_view kSocketEnding = ".sock";

std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof(text), "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

}  // namespace

ConsoleFolder::~ConsoleFolder() { Close(); }

void ConsoleFolder::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool ConsoleFolder::OpenForVisit(const std::string& name) { return Open(name, true); }

bool ConsoleFolder::OpenToLook(const std::string& name) { return Open(name, false); }

bool ConsoleFolder::Refuse(const std::string& why) {
  Close();
  problem_ = why;
  return false;
}

bool ConsoleFolder::Open(const std::string& name, bool forVisit) {
  Close();
  name_ = name;
  missing_ = false;
  problem_.clear();
  if (forVisit && mkdirat(AT_FDCWD, name.c_str(), 0700) != 0 && errno != EEXIST) {
    return Refuse(name + ": mkdir: " + std::strerror(errno));
  }
  // Whatever is at the name from here on, the folder used is the one opened now.
  fd_ = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd_ < 0) {
    const int error = errno;
    struct stat link {};
    if (error == ENOENT && !forVisit) {
      missing_ = true;
      return false;
    }
    if (error == ENOTDIR || error == ELOOP) {
      const bool isLink = lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
      return Refuse(name + (isLink ? ": a symbolic link, not a folder" : ": not a folder"));
    }
    return Refuse(name + ": " + std::strerror(error) +
                  (error == EACCES ? " (run this as the door's user)" : ""));
  }
  struct stat status {};
  if (fstat(fd_, &status) != 0) return Refuse(name + ": stat: " + std::strerror(errno));
  if (status.st_uid != geteuid()) {
    return Refuse(name + ": owned by user id " + std::to_string(status.st_uid) +
                  ", not by this user (id " + std::to_string(geteuid()) +
                  "); run this as the door's user");
  }
  if ((status.st_mode & 07777) != 0700) {
    // A console program trusts nothing that others may have put there; a visit takes its own
    // folder back.
    if (!forVisit) {
      return Refuse(name + ": mode " + ModeText(status.st_mode) +
                    ", not 0700: other users could have put a socket there");
    }
    if (fchmod(fd_, 0700) != 0) return Refuse(name + ": chmod: " + std::strerror(errno));
  }
  struct stat through {};
  if (stat(Address(".").c_str(), &through) != 0 || through.st_dev != status.st_dev ||
      through.st_ino != status.st_ino) {
    return Refuse(name + ": cannot be reached through /proc/self/fd (is /proc mounted?)");
  }
  return true;
}

std::string ConsoleFolder::Address(const std::string& name) const {
  return "/proc/self/fd/" + std::to_string(fd_) + "/" + name;
}

std::vector<std::string> ConsoleFolder::SocketNames() const {
  std::vector<std::string> names;
  if (fd_ < 0) return names;
  // An open of its own, so that each listing starts at the beginning.
  const int listed = openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return names;
  DIR* directory = fdopendir(listed);
  if (!directory) {
    close(listed);
    return names;
  }
  while (const dirent* entry = readdir(directory)) {
    const std::string name = entry->d_name;
    const bool named = name.rfind("node-", 0) == 0 || name.rfind("pid-", 0) == 0;
    if (named && name.size() > kSocketEnding.size() && name.ends_with(kSocketEnding)) {
      names.push_back(name);
    }
  }
  closedir(directory);
  std::sort(names.begin(), names.end());
  return names;
}

bool ConsoleFolder::Has(const std::string& name) const {
  struct stat status {};
  return fd_ >= 0 && fstatat(fd_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

bool ConsoleFolder::Remove(const std::string& name) const {
  return fd_ >= 0 && unlinkat(fd_, name.c_str(), 0) == 0;
}

ConsoleConnection ConnectWithin(const std::string& address, std::chrono::milliseconds limit) {
  sockaddr_un socketAddress{};
  socketAddress.sun_family = AF_UNIX;
  if (address.size() >= sizeof(socketAddress.sun_path)) return {Reach::kFailed, -1, ENAMETOOLONG};
  std::memcpy(socketAddress.sun_path, address.c_str(), address.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return {Reach::kFailed, -1, errno};
  int error = 0;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&socketAddress), sizeof(socketAddress)) != 0) {
    error = errno;
  }
  // A Unix socket's connect is done at once or refused at once; should it ever be under way,
  // it is given the limit and no more.
  if (error == EINPROGRESS || error == EINTR) {
    pollfd entry{fd, POLLOUT, 0};
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int ready = 0;
    for (;;) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
              .count();
      ready = poll(&entry, 1, static_cast<int>(std::max<long long>(left, 0)));
      if (ready >= 0 || errno != EINTR) break;
    }
    socklen_t size = sizeof(error);
    if (ready <= 0) {
      error = EAGAIN;
    } else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
      error = errno;
    }
  }
  if (error == 0) return {Reach::kAnswered, fd, 0};
  close(fd);
  // A full queue: the visit is there but takes nothing in (stopped, or stuck in a long write).
  if (error == EAGAIN || error == EWOULDBLOCK) return {Reach::kBusy, -1, error};
  if (error == ECONNREFUSED || error == ENOENT) return {Reach::kNobody, -1, error};
  return {Reach::kFailed, -1, error};
}

}  // namespace quarrigan
