// The one handler of the signals that end the program without its own cleanup: the crashes
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) and SIGINT and SIGQUIT, which can only come from
// outside since raw mode turns their keys off. In this order it appends a crash's entry to the
// error log, removes the file left for removal (the console socket), runs the terminal's
// pending restores, and ends the program with the signal's default action. Everything it uses
// is prepared beforehand in static storage; the handler makes only async-signal-safe calls.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quarrigan {

// Installs the handler once, on a stack of its own (a stack overflow is a crash too); a signal
// that was ignored when the program started stays ignored.
void InstallFatalSignalHandler();

// The file removed on such a signal, named inside a folder held open (its descriptor), so that
// it goes from that folder whatever has been renamed since: one at a time, a later call
// replaces it.
void RemoveOnFatalSignal(int folder, const std::string& name);
// The file has been removed in the ordinary way: nothing to remove on a signal any more.
void ForgetRemovalOnSignal();

// A crash appends an entry to this error log, as a failure does: "<title> ERROR 75 on <date>
// at <time>" and "  fatal signal 11 (SIGSEGV) while <doing>", each ended by CR LF.
void ReportCrashesIn(const std::string& errorLogPath, std::string_view title);
// What the visit is doing now, for that entry; also takes the clock's offset from UTC again,
// so that the entry's local time follows a change of summer time.
void SetCrashDoing(std::string_view doing);

// What a crash writes: the entry for the signal at that time (seconds since the epoch, and the
// local clock's offset from UTC), cut to the room. Returns its length. Async-signal-safe.
struct CrashFacts {
  std::string_view title;
  int signalNumber;
  std::string_view doing;
  long long secondsSinceEpoch;
  long utcOffsetSeconds;
};
std::size_t FormatCrashEntry(const CrashFacts& facts, char* out, std::size_t room);

}  // namespace quarrigan
