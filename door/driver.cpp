// The driver: the one place that catches the endings.
#include "door/driver.h"

#include "door/error_trap.h"
#include "door/exit_door.h"
#include "door/start_door.h"
#include "runtime/error_numbers.h"

namespace quarrigan {

namespace {

// Status of a program ended by a second failure.
constexpr int kFailedTwice = 1;

enum class Step { kStart, kTrap, kExit };

// Whatever the door did not expect (no memory, a library's own failure, a broken invariant)
// is a failure like any other, so that the visit is still logged and ends through the exit.
RuntimeFailure Unexpected(const std::exception& exception) {
  const std::string what = exception.what();
  return RuntimeFailure{kErrorPathFileAccess, what.empty() ? "unexpected failure" : what};
}

void TraceEnding(Door& d, const std::string& text) {
  if (d.platform.trace.On()) d.platform.trace.Line("ending", text);
}

// A second failure ends the program at once. The trap's own line is still owed when showing
// its message is what failed.
int EndAtOnce(Door& d) {
  try {
    WriteErrorLog(d);
  } catch (const RuntimeFailure& again) {
    d.failures.push_back(again);
  }
  // Closing sends what the line still holds, which can fail on a broken line too.
  try {
    d.platform.line.Close();
  } catch (const RuntimeFailure& again) {
    d.failures.push_back(again);
  }
  return kFailedTwice;
}

// The visit has begun to end: a record or a chat the sysop asked for while his earlier one
// ran must not start inside the trap or the exit. F10 and the minute tick go on as before.
void StopHeldSysopKeys(Door& d) {
  d.events.StopHolding(TrapKey::kF2);
  d.events.StopHolding(TrapKey::kF7);
}

}  // namespace

int RunDoor(Door& d) {
  Ending ending;
  Step step = Step::kStart;
  for (;;) {
    std::optional<RuntimeFailure> failure;
    try {
      switch (step) {
        case Step::kStart:
          StartDoor(d);
          break;
        case Step::kTrap:
          OnRuntimeError(d, *ending.failure);
          break;
        case Step::kExit:
          ExitDoor(d);
          TraceEnding(d, "exit status " + std::to_string(ending.Status()));
          return ending.Status();
      }
      // Start-up and the trap end by throwing; one that returns has nothing more to do.
      step = Step::kExit;
    } catch (const ProgramEnd& end) {
      TraceEnding(d, "the program ends, status " + std::to_string(end.status));
      return end.status;
    } catch (const DoorExit&) {
      ending.reason = d.exitReason;
      TraceEnding(d, "reason " + std::to_string(static_cast<int>(d.exitReason)) + ", \"" +
                         ExitReasonText(d) + "\"");
      step = Step::kExit;
    } catch (const RuntimeFailure& raised) {
      failure = raised;
    } catch (const std::exception& unexpected) {
      failure = Unexpected(unexpected);
    }
    if (failure) {
      TraceEnding(d, "failure " + std::to_string(failure->number) + ": " + failure->detail);
      d.failures.push_back(*failure);
      if (d.trapEntered) {
        TraceEnding(d, "a second failure: the program ends at once");
        return EndAtOnce(d);
      }
      d.trapEntered = true;
      ending.failure = std::move(failure);
      step = Step::kTrap;
    }
    StopHeldSysopKeys(d);
  }
}

}  // namespace quarrigan
