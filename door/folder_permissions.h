// Folders that users other than their owner may change are refused, as OpenSSH refuses them:
// whoever may write the door folder or a bulletin's folder can put a link or a file of their
// own in the place of one the door writes, and so have the door overwrite what they choose.
#pragma once

#include "visit/door.h"

namespace quarrigan {

// The door folder, then the folders of both bulletins: a failure naming the first that its
// group or all users may write without the sticky bit (which keeps each user to their own
// files, as in /tmp).
void RefuseFoldersOpenToOthers(Door& d);

}  // namespace quarrigan
