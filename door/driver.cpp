// The driver: the one place that catches the endings.
#include "door/driver.h"

#include <functional>

#include "door/error_trap.h"
#include "door/exit_door.h"
#include "door/start_door.h"
#include "runtime/endings.h"

namespace quarrigan {

namespace {

// Status of a program ended by a second failure.
constexpr int kFailedTwice = 1;

}  // namespace

int RunDoor(Door& d) {
  std::function<void()> step = [&d] { StartDoor(d); };
  for (;;) {
    try {
      step();
      // Every step ends by throwing; one that returns has nothing more to do.
      step = [&d] { ExitDoor(d); };
    } catch (const ProgramEnd& end) {
      return end.status;
    } catch (const DoorExit&) {
      step = [&d] { ExitDoor(d); };
    } catch (const RuntimeFailure& failure) {
      d.failures.push_back(failure);
      if (d.trapEntered) {
        // The trap's own line is still owed when showing its message is what failed.
        try {
          WriteErrorLog(d);
        } catch (const RuntimeFailure& again) {
          d.failures.push_back(again);
        }
        // Closing sends what the line still holds, which can fail on a broken line too.
        try {
          d.platform.serial.Close();
        } catch (const RuntimeFailure& again) {
          d.failures.push_back(again);
        }
        return kFailedTwice;
      }
      d.trapEntered = true;
      step = [&d, number = failure.number] { OnRuntimeError(d, number); };
    }
  }
}

}  // namespace quarrigan
