// The board's request to hang up: SIGHUP and SIGTERM read as a lost carrier on the caller's line.
#pragma once

namespace quarrigan {

// SIGHUP and SIGTERM only set the flag, so the door ends through its carrier check and the
// caller's result is still saved; SIGPIPE is ignored, since a lost peer shows as EPIPE.
void InstallHangupSignals();

bool HangupRequested();

// Readable once a hang-up has been requested, and for ever after, so that a wait in poll()
// wakes at once even when the signal came just before it began; -1 before installing.
int HangupDescriptor();

}  // namespace quarrigan
