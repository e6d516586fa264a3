// The run-time error numbers that failures carry, and the one mapping from errno to them.
#include "runtime/error_numbers.h"

#include <cerrno>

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
    default:
      return kErrorPathFileAccess;
  }
}

void FailWithErrno(int errnoValue) { throw RuntimeFailure{ErrorNumberForErrno(errnoValue)}; }

}  // namespace quarrigan
