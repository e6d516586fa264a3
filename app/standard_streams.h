// The standard streams of a door whose caller may be on them: which descriptors are one file,
// and the caller's connection taken off them so that nothing meant for the sysop reaches it.
#pragma once

#include "runtime/command_line.h"

namespace quarrigan {

// Whether two descriptors are the same file: the same device and inode.
bool SameFile(int first, int second);

// The caller's connection: --socket's descriptor, or a copy of standard input, with every
// standard stream that is that connection left on /dev/null. -1 when it cannot be had.
int TakeConnection(const LaunchOptions& options);

}  // namespace quarrigan
