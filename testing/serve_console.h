// The console looked after as the door's wait does: Ready() whenever its descriptor is readable.
#pragma once

#include <poll.h>

#include "console/console_socket.h"

namespace quarrigan {

// Until nothing more is waiting: a connection accepted on one pass is read on the next.
inline void ServeConsole(ConsoleSocket& console) {
  for (int pass = 0; pass < 16 && console.Descriptor() >= 0; ++pass) {
    pollfd entry{console.Descriptor(), POLLIN, 0};
    if (poll(&entry, 1, 0) <= 0) return;
    console.Ready();
  }
}

}  // namespace quarrigan
