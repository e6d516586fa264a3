// Error trap and error log.
#include "door/error_trap.h"

#include "runtime/error_numbers.h"
#include "runtime/text.h"
#include "term/output.h"

namespace quarrigan {

namespace {

const char* LineForNumber(int number) {
  switch (number) {
    case kErrorDeviceIo:
      return "Comm Port I/O Error";
    case kErrorBadFileName:
      return "Bad file name specified";
    case kErrorFileNotFound:
      return "File not found";
    case kErrorPermissionDenied:
      return "Permission denied";
    default:
      return nullptr;
  }
}

}  // namespace

void OnRuntimeError(Door& d, const RuntimeFailure& failure) {
  const int number = failure.number;
  d.pendingErrorLog = failure;
  if (const char* line = LineForNumber(number)) {
    d.outText = line;
    NewLine(d);
  }
  d.outText = "Please notify SYSOP, Program failure in " + d.titleText;
  NewLine(d);
  d.outText = "Error " + NumberText(number);
  NewLine(d);

  WriteErrorLog(d);
  EndVisit(d, ExitReason::kFailure);
}

void WriteErrorLog(Door& d) {
  if (!d.pendingErrorLog) return;
  const int number = d.pendingErrorLog->number;
  // Taken first: a failing append is not tried again by whatever handles that failure.
  d.pendingErrorLog.reset();
  const Clock& clock = d.platform.clock;
  d.platform.files.AppendFile(kErrorLogName, d.titleText + " ERROR" + NumberItem(number) + "on " +
                                                 clock.DateText() + " at " + clock.TimeText() +
                                                 "\r\n");
}

}  // namespace quarrigan
