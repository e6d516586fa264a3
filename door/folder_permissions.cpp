// Looking at who may change the folders the door writes in.
#include "door/folder_permissions.h"

#include <cstdio>
#include <string>

#include "runtime/endings.h"
#include "runtime/error_numbers.h"
#include "runtime/file_system.h"

namespace quarrigan {

namespace {

// Stops the door with a permission failure when its own folder or a bulletin's folder may be
// written by the group or by all users and has no sticky bit. The folders are looked at in turn,
// and the first one refused ends the check.
constexpr unsigned kWritableByOthers = 0022;
constexpr unsigned kSticky = 01000;

void Refuse(Door& d, const std::string& folder, const std::string& what) {
  const std::optional<unsigned> mode = d.platform.files.FolderMode(folder);
  // A folder whose mode cannot be told passes. Otherwise 0755 passes, 0775 is refused for its
  // group bit, and 1777 passes because of the sticky bit.
  if (!mode || (*mode & kWritableByOthers) == 0 || (*mode & kSticky) != 0) return;
  char modeText[16];
  std::snprintf(modeText, sizeof(modeText), "%04o", *mode);
  throw RuntimeFailure{kErrorPermissionDenied,
                       folder + ": " + what + " is writable by users other than its owner (mode " +
                           modeText + ", no sticky bit); the door runs only once it is not " +
                           "(chmod go-w " + folder + ")"};
}

}  // namespace

void RefuseFoldersOpenToOthers(Door& d) {
  Refuse(d, ".", "the door folder");
  for (const std::string* bulletin : {&d.config.ansiBulletinPath, &d.config.plainBulletinPath}) {
    Refuse(d, FolderOf(*bulletin), "the folder of the bulletin " + *bulletin);
  }
}

}  // namespace quarrigan
