// Node claims: the kernel releases a claim when its visit ends in any way, a kill included.
#include "console/node_claim.h"

#include <fcntl.h>
#include <unistd.h>

#include "console/console_folder.h"

namespace quarrigan {

NodeClaim::NodeClaim(const std::string& folder) {
  // The console's folder, checked and held as the console socket holds it, so that claims are
  // never made in a folder put at its name by someone else.
  ConsoleFolder claims;
  if (!claims.OpenForVisit(folder)) return;
  for (int node = 1; node <= kLastNode; ++node) {
    const std::string name = "node-" + std::to_string(node) + ".claim";
    const int fd =
        openat(claims.Descriptor(), name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    flock whole{};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    // An open file's own lock, so that two claims in one process exclude each other too.
    if (fcntl(fd, F_OFD_SETLK, &whole) == 0) {
      fd_ = fd;
      node_ = std::to_string(node);
      return;
    }
    close(fd);
  }
}

NodeClaim::~NodeClaim() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace quarrigan
