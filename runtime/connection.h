// The caller's connection: bytes read and written, and whether the far end is still there. A
// modem's lines (DTR, DCD) are a part of the connection only where there is a modem.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/clock.h"

namespace quarrigan {

// DTR's bit in a modem's control register.
inline constexpr std::uint8_t kDataTerminalReady = 0x01;

class Modem {
 public:
  virtual ~Modem() = default;
  // Data carrier detect, as the line last found it; no wait.
  virtual bool CarrierDetect() = 0;
  // Raises DTR and leaves the other control lines as they are, so that the board gets the
  // line back when the door has ended.
  virtual void RaiseDtr() = 0;
};

class Connection {
 public:
  virtual ~Connection() = default;
  // Opens from a device text such as "COM1:2400,N,8,1,CS,DS,CD"; failures throw RuntimeFailure.
  virtual void Open(const std::string& deviceText) = 0;
  // Opens on a connection the board handed over as an inherited socket (a drop file's handle)
  // rather than a port; failures throw RuntimeFailure.
  virtual void OpenSocket(int descriptor) = 0;
  virtual bool IsOpen() const = 0;
  // Writes the bytes as they are; a lost peer reads as a closed connection, not as a failure.
  // A connection may gather them and send them with the next Flush().
  virtual void Write(std::string_view bytes) = 0;
  // Sends what Write() gathered, as far as the connection takes it now; the wait calls it
  // before it sleeps and whenever the connection takes more, and Close() sends the rest.
  virtual void Flush() {}
  // Bytes gathered that the connection has not yet taken.
  virtual std::size_t PendingOutput() const { return 0; }
  // So much output waits that the caller's input is left unread until it has gone, so that a
  // caller who sends fast and reads slowly is held back by the kernel's buffers.
  virtual bool OutputBackedUp() const { return false; }
  // A descriptor to wait on until the connection takes more output, or -1.
  virtual int OutputDescriptor() const { return -1; }
  // Appends what the caller has sent since the last read, without waiting (at most one look's
  // bound of it; the rest waits for the next read).
  virtual void Read(std::string& into) = 0;
  virtual void Close() = 0;
  // A descriptor to wait on for input, or -1.
  virtual int PollDescriptor() const { return -1; }
  // The end of the connection has been seen (end of file, a hang-up, output that nobody
  // takes, the carrier found gone while the door waited): from then on every wait returns at
  // once, and the next event point ends the visit. Costs no system call.
  virtual bool Closed() const = 0;
  // A connection whose hang-up wakes no descriptor (a modem's DCD) asks to be looked at this
  // often while the door waits.
  virtual std::optional<Millis> CarrierLookPeriod() const { return std::nullopt; }
  // Called by the wait after each look period, and whenever poll() reported the descriptor:
  // the connection takes note of what has arrived and finds out whether its far end is still
  // there.
  virtual void LookAtCarrier() {}
  // The modem's lines, on a connection that has a modem; nullptr on any other.
  virtual Modem* ModemLines() { return nullptr; }
};

}  // namespace quarrigan
