// What carries the caller's bytes under the filters: a serial device, a socket, standard input
// and output.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/clock.h"
#include "runtime/connection.h"

namespace quarrigan {

class LineTransport {
 public:
  virtual ~LineTransport() = default;
  // Failures throw RuntimeFailure.
  virtual void Open(const std::string& deviceText) = 0;
  virtual bool IsOpen() const = 0;
  // Writes all of the bytes, waiting while the transport takes them; output that takes no byte
  // for the stall limit closes the connection.
  virtual void Write(std::string_view bytes) = 0;
  // Writes what the transport takes now, without waiting, and says how many bytes that was.
  virtual std::size_t WriteNow(std::string_view bytes) = 0;
  // A descriptor to wait on until the transport takes more output, or -1.
  virtual int OutputDescriptor() const = 0;
  // Appends at most limit bytes of what has arrived, without waiting, once a wait or a look has
  // said that something may have.
  virtual void Read(std::string& into, std::size_t limit) = 0;
  virtual void Close() = 0;
  // A descriptor to wait on for input, or -1.
  virtual int PollDescriptor() const = 0;
  // The far end has gone, as reads, writes and looks found; no system call.
  virtual bool Closed() const = 0;
  // How often a hang-up that wakes no descriptor is looked for while the door waits.
  virtual std::optional<Millis> CarrierLookPeriod() const { return std::nullopt; }
  // Called by the wait after each look period, and whenever poll() reported the descriptor:
  // appends at most limit bytes of what has arrived, and finds out whether the far end is
  // still there.
  virtual void LookAtCarrier(std::string& into, std::size_t limit) = 0;
  // The modem's lines, on a transport that has them.
  virtual Modem* ModemLines() { return nullptr; }
};

}  // namespace quarrigan
