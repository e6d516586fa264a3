// The caller's line: a modem on a serial port, or a connection handed over by the board.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/clock.h"

namespace quarrigan {

inline constexpr std::uint8_t kCarrierDetect = 0x80;  // modem status bit 7
inline constexpr std::uint8_t kRingIndicator = 0x40;
inline constexpr std::uint8_t kDataSetReady = 0x20;
inline constexpr std::uint8_t kClearToSend = 0x10;
inline constexpr std::uint8_t kDataTerminalReady = 0x01;  // modem control bit 0
inline constexpr std::uint8_t kRequestToSend = 0x02;

class SerialLine {
 public:
  virtual ~SerialLine() = default;
  // Opens from a device text such as "COM1:2400,N,8,1,CS,DS,CD"; failures throw RuntimeFailure.
  virtual void Open(const std::string& deviceText) = 0;
  // Opens on a connection the board handed over as an inherited socket (a drop file's handle)
  // rather than a port; failures throw RuntimeFailure.
  virtual void OpenSocket(int descriptor) = 0;
  virtual bool IsOpen() const = 0;
  // Writes the bytes as they are; a lost peer reads as a lost carrier, not as a failure. A
  // line may gather them and send them with the next Flush().
  virtual void Write(std::string_view bytes) = 0;
  // Sends what Write() gathered, as far as the line takes it now; the wait calls it before it
  // sleeps and whenever the line takes more, and Close() sends the rest.
  virtual void Flush() {}
  // Bytes gathered that the line has not yet taken.
  virtual std::size_t PendingOutput() const { return 0; }
  // So much output waits that the caller's input is left unread until it has gone, so that a
  // caller who sends fast and reads slowly is held back by the kernel's buffers.
  virtual bool OutputBackedUp() const { return false; }
  // A descriptor to wait on until the line takes more output, or -1.
  virtual int OutputDescriptor() const { return -1; }
  // Writes what the line takes now, without waiting, and says how many bytes that was. A line
  // that cannot tell writes them all.
  virtual std::size_t WriteNow(std::string_view bytes) {
    Write(bytes);
    return bytes.size();
  }
  // How many received characters are waiting.
  virtual int WaitingCount() = 0;
  // One received character; call only when WaitingCount() is above 0.
  virtual char ReadOne() = 0;
  // The modem status byte (carrier detect in bit 7).
  virtual std::uint8_t ModemStatus() = 0;
  // The modem control byte (DTR in bit 0, RTS in bit 1), read and written back.
  virtual std::uint8_t ModemControl() = 0;
  virtual void SetModemControl(std::uint8_t value) = 0;
  virtual void Close() = 0;
  // A descriptor to wait on for input, or -1.
  virtual int PollDescriptor() const { return -1; }
  // The end of the connection has been seen (end of file, a hang-up, the carrier found gone
  // while the door waited): from then on every wait returns at once, and the next event point
  // ends the visit. Costs no system call.
  virtual bool CarrierLost() const { return false; }
  // A line whose hang-up wakes no descriptor (a modem's DCD) asks to be looked at this often
  // while the door waits.
  virtual std::optional<Millis> CarrierLookPeriod() const { return std::nullopt; }
  // Called by the wait after each look period, and whenever poll() reported the descriptor:
  // the line takes in what has arrived and finds out whether its carrier is still there.
  virtual void LookAtCarrier() {}
};

}  // namespace quarrigan
