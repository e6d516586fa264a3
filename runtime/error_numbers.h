// The run-time error numbers that failures carry, and the one mapping from errno to them.
#pragma once

#include <string>

namespace quarrigan {

inline constexpr int kErrorFileNotFound = 53;
inline constexpr int kErrorDeviceIo = 57;
inline constexpr int kErrorDiskFull = 61;
inline constexpr int kErrorInputPastEnd = 62;
// A drop file that names no caller. Error logs have always shown it as 62, the number of a read
// past the end of a file, so it keeps that number.
inline constexpr int kErrorCallerNameEmpty = 62;
inline constexpr int kErrorBadFileName = 64;
inline constexpr int kErrorPermissionDenied = 70;
inline constexpr int kErrorPathFileAccess = 75;
inline constexpr int kErrorPathNotFound = 76;

// Maps an errno value to its error number; anything unlisted is a path/file access error.
int ErrorNumberForErrno(int errnoValue);

// "Quarr.dat: open: No such file or directory": what failed, for the sysop.
std::string FailureDetail(const std::string& what, const std::string& operation, int errnoValue);

// Throws RuntimeFailure with the number for errnoValue and the detail of FailureDetail.
[[noreturn]] void FailWithErrno(int errnoValue, const std::string& what,
                                const std::string& operation);

// The line the program prints for the sysop: "quarrigan: <detail> (error 53)".
std::string FailureReport(int number, const std::string& detail);

}  // namespace quarrigan
