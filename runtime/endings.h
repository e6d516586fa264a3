// The three ways control leaves whatever is running. Only the driver catches them; they derive
// from std::exception so that the driver's last handler, for anything the door did not expect,
// comes after them.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace quarrigan {

// A file or device operation failed; carries the classic run-time error number, and for the
// sysop what failed: "Quarr.dat: open: No such file or directory". The detail is required, so
// that every failure says what it was where it is raised: the error log's entry shows it.
struct RuntimeFailure : std::exception {
  RuntimeFailure(int errorNumber, std::string what)
      : number(errorNumber), detail(std::move(what)) {}
  const char* what() const noexcept override { return detail.c_str(); }

  int number;
  std::string detail;
};

// The visit ends: the exit reason has been set, the exit path starts again from its first step.
struct DoorExit : std::exception {
  const char* what() const noexcept override { return "the visit ends"; }
};

// The program ends with this exit status.
struct ProgramEnd : std::exception {
  explicit ProgramEnd(int exitStatus) : status(exitStatus) {}
  const char* what() const noexcept override { return "the program ends"; }

  int status;
};

}  // namespace quarrigan
