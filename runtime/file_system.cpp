// What every form of the door's files shares.
#include "runtime/file_system.h"

namespace quarrigan {

std::string TooLargeDetail(const std::string& path, std::size_t limit) {
  constexpr std::size_t kKilobyte = 1024;
  // Only whole kilobytes are shortened: 65536 gives "64 KB", 1000 gives "1000 bytes".
  const std::string size = limit % kKilobyte == 0 ? std::to_string(limit / kKilobyte) + " KB"
                                                  : std::to_string(limit) + " bytes";
  return path + ": read: larger than " + size;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // Without this case the root's folder would come out as an empty string; "door/Quarr.dat" gives
  // "door" below.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace quarrigan
