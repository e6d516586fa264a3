// The drop file a board writes about its caller before it starts the door, in any of the
// formats boards write, read into one set of named fields.
#pragma once

#include <string>
#include <string_view>

#include "visit/caller_info.h"

namespace quarrigan {

// The format by the file's name, ignoring case and the folders in front.
DropFileFormat DropFileFormatOf(std::string_view path);

// Reads a drop file's contents in the format its name says. Never fails: missing lines are
// empty and lines past the format's last are ignored.
CallerInfo ReadDropFile(std::string_view path, std::string contents);

}  // namespace quarrigan
