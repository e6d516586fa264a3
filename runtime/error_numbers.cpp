// The run-time error numbers that failures carry, and the one mapping from errno to them.
#include "runtime/error_numbers.h"

#include <cerrno>
#include <cstring>

#include "runtime/endings.h"

namespace quarrigan {

int ErrorNumberForErrno(int errnoValue) {
  switch (errnoValue) {
    case ENOENT:
      return kErrorFileNotFound;
    case ENAMETOOLONG:
    case EINVAL:
    case EISDIR:
      return kErrorBadFileName;
    case EACCES:
    case EPERM:
    case EROFS:
      return kErrorPermissionDenied;
    case ENOSPC:
    case EDQUOT:
      return kErrorDiskFull;
    case ENOTDIR:
      return kErrorPathNotFound;
    // Everything not named above ends here, EIO, EBADF, EEXIST and even 0 included, so a failure
    // whose errno was never set still carries a number, 75.
    default:
      return kErrorPathFileAccess;
  }
}

std::string FailureDetail(const std::string& what, const std::string& operation, int errnoValue) {
  // The text strerror returns is copied into the result at once, so a later strerror call cannot
  // change a detail already built.
  return what + ": " + operation + ": " + std::strerror(errnoValue);
}

void FailWithErrno(int errnoValue, const std::string& what, const std::string& operation) {
  // The errno comes in as a value, so building these strings, which may itself change errno,
  // cannot make the number and the text disagree.
  throw RuntimeFailure{ErrorNumberForErrno(errnoValue), FailureDetail(what, operation, errnoValue)};
}

std::string FailureReport(int number, const std::string& detail) {
  // An empty detail still gives a readable line, such as "quarrigan: failure (error 53)".
  const std::string what = detail.empty() ? "failure" : detail;
  return "quarrigan: " + what + " (error " + std::to_string(number) + ")";
}

}  // namespace quarrigan
