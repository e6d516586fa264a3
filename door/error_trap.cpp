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

// A line break or a terminal command in a file name would make lines that are not entries.
std::string DetailText(const std::string& detail) {
  std::string text = detail;
  for (char& c : text) {
    const unsigned char code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) c = '?';
  }
  return text;
}

}  // namespace

std::string ErrorLogEntry(const Door& d, const RuntimeFailure& failure) {
  const Clock& clock = d.platform.clock;
  std::string entry = d.titleText + " ERROR" + NumberItem(failure.number) + "on " +
                      clock.DateText() + " at " + clock.TimeText() + "\r\n";
  entry += "  " + DetailText(failure.detail) + "\r\n";
  return entry;
}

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
  const RuntimeFailure failure = std::move(*d.pendingErrorLog);
  // Taken first: a failing append is not tried again by whatever handles that failure.
  d.pendingErrorLog.reset();
  d.platform.files.AppendFile(kErrorLogName, ErrorLogEntry(d, failure));
}

}  // namespace quarrigan
