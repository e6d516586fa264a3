// A file removed when the program dies of a signal it can catch (a crash, SIGINT, SIGQUIT),
// so that a socket or a lock it made does not outlive it. The handler that was there before
// (the terminal's restore, or the default action) runs afterwards.
#pragma once

#include <string>

namespace quarrigan {

// One path at a time; a later call replaces it. Install it after the terminal's own handlers.
void RemoveOnFatalSignal(const std::string& path);
// The path has been removed in the ordinary way: nothing to do on a signal any more.
void ForgetRemovalOnSignal();

}  // namespace quarrigan
