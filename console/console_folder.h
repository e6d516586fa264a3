// The console folder (run/ in the door folder), opened once and from then on used only through
// its descriptor, so that a folder renamed, replaced or linked at that name afterwards changes
// nothing; and the bounded connect by which a console program or a visit reaches a socket in it.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace quarrigan {

// A console program's connect, a visit's look for a live listener: a visit that does not
// answer within this long is named, never waited for.
inline constexpr std::chrono::milliseconds kConsoleAnswerLimit{2000};

class ConsoleFolder {
 public:
  ConsoleFolder() = default;
  ~ConsoleFolder();
  ConsoleFolder(const ConsoleFolder&) = delete;
  ConsoleFolder& operator=(const ConsoleFolder&) = delete;

  // For a visit: opens the folder (relative to the current folder, or absolute), made with mode
  // 0700 when missing. It must be a folder of this user, not a link; one left open to others
  // is closed to them again. False, with the reason in Problem(), when it cannot be used.
  bool OpenForVisit(const std::string& name);
  // For a console program: opens the folder as it is. It must be a folder (not a link) of this
  // user with mode 0700, or nothing in it is trusted: false, with the reason in Problem(). A
  // missing folder is no fault, only no visit: false with Missing().
  bool OpenToLook(const std::string& name);

  bool IsOpen() const { return fd_ >= 0; }
  bool Missing() const { return missing_; }
  const std::string& Problem() const { return problem_; }
  const std::string& Name() const { return name_; }
  int Descriptor() const { return fd_; }

  // An address for bind() or connect() that reaches a name inside the folder opened, through
  // the descriptor (/proc/self/fd/N/name), whatever has become of the folder's own name.
  std::string Address(const std::string& name) const;
  // The console sockets' file names in it (node-*.sock, pid-*.sock), in order.
  std::vector<std::string> SocketNames() const;
  // Whether a name is there (a link is not followed).
  bool Has(const std::string& name) const;
  // Removes a file from it; errno is kept when it could not be.
  bool Remove(const std::string& name) const;
  void Close();

 private:
  bool Open(const std::string& name, bool forVisit);
  bool Refuse(const std::string& why);

  int fd_ = -1;
  std::string name_;
  bool missing_ = false;
  std::string problem_;
};

enum class Reach {
  kAnswered,  // connected: someone listens and took the connection into its queue
  kBusy,      // someone listens but takes no more (a full queue), or it did not finish in time
  kNobody,    // nobody listens there (a visit that ended or was killed), or no such socket
  kFailed,    // it could not be told (error says why)
};

struct ConsoleConnection {
  Reach reach = Reach::kNobody;
  int fd = -1;  // non-blocking, the caller's to close; only when answered
  int error = 0;
};

// Connects to a Unix socket without ever blocking for longer than the limit.
ConsoleConnection ConnectWithin(const std::string& address, std::chrono::milliseconds limit);

}  // namespace quarrigan
