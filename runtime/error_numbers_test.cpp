// The errno table and the failure it throws.
#include "runtime/error_numbers.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "runtime/endings.h"

namespace quarrigan {
namespace {

TEST(ErrorNumbers, EachErrnoMapsToItsNumber) {
  const struct {
    int errnoValue;
    int number;
  } cases[] = {
      {ENOENT, 53}, {ENAMETOOLONG, 64}, {EINVAL, 64}, {EISDIR, 64}, {EACCES, 70},
      {EPERM, 70},  {EROFS, 70},        {ENOSPC, 61}, {EDQUOT, 61}, {ENOTDIR, 76},
      {EIO, 75},    {EBADF, 75},        {EEXIST, 75}, {0, 75},
  };
  // Each row is checked twice, through the mapping alone and through the thrown failure, so the
  // two cannot drift apart. The last row pins down that 0 counts as unlisted.
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorNumberForErrno(c.errnoValue), c.number) << "errno " << c.errnoValue;
    try {
      FailWithErrno(c.errnoValue, "Quarr.dat", "open");
      // Reached only if nothing was thrown; it records the failure and lets the remaining rows
      // run.
      ADD_FAILURE() << "FailWithErrno returned for errno " << c.errnoValue;
    } catch (const RuntimeFailure& failure) {
      EXPECT_EQ(failure.number, c.number) << "errno " << c.errnoValue;
      // Compared with FailureDetail, not a literal, because strerror's wording depends on the
      // platform.
      EXPECT_EQ(failure.detail, FailureDetail("Quarr.dat", "open", c.errnoValue));
    }
  }
}

}  // namespace
}  // namespace quarrigan
