// The sysop's look at a door folder before the first caller: everything a visit reads or needs
// is read as a visit would read it, through the door's own routines, and what would stop or
// break a visit is told with what to do. It writes nothing.
#pragma once

#include <string>
#include <vector>

#include "door/tool_result.h"
#include "visit/door.h"

namespace quarrigan {

struct Finding {
  // An error stops a visit or ends it in the error trap; a warning leaves it to play.
  bool error = true;
  std::string text;  // the file (and line), what is wrong, what to do
};

// Quarr.Cfg, the folders' permissions, the drop file, Quarr.dat, the lock file and a file
// made beside Quarr.dat, both bulletins and Quarr.txt. The one file made (beside Quarr.dat, as
// a visit's start makes it) is removed at once; a missing lock file is not made.
std::vector<Finding> CheckDoorFolder(Door& d);

// One line per finding, then whether a visit would start: status 0 when no finding is an
// error, 1 otherwise.
ToolResult FolderCheckReport(const std::vector<Finding>& findings);

}  // namespace quarrigan
