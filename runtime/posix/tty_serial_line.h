// The caller's line on a serial device: a modem on /dev/ttyS0, a USB adapter, or a pty in tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include "runtime/posix/descriptor_write.h"
#include "runtime/serial_line.h"

namespace quarrigan {

class TtySerialLine : public SerialLine {
 public:
  // Port name of the device text ("COM1") to the device it stands for.
  using PortMap = std::map<std::string, std::string>;

  // COM1 is /dev/ttyS0, COM2 is /dev/ttyS1.
  static PortMap DefaultPorts();

  // A write that cannot get a byte out for writeStallLimit gives up and reads as a lost
  // carrier from then on, so that a stuck line never hangs the door.
  explicit TtySerialLine(PortMap ports = DefaultPorts(),
                         std::chrono::milliseconds writeStallLimit = kDefaultWriteStallLimit);
  ~TtySerialLine() override;
  TtySerialLine(const TtySerialLine&) = delete;
  TtySerialLine& operator=(const TtySerialLine&) = delete;

  // Raw 8-bit line with CLOCAL set (the door watches the carrier itself) and HUPCL cleared
  // (closing leaves DTR as the door set it). Speed and framing that the text leaves out keep
  // the device's current settings; CS asks for RTS/CTS flow control. A port name not in the
  // map, or a speed other than 300 to 115200, is a bad file name (64).
  void Open(const std::string& deviceText) override;
  // Not yet: a line of this kind cannot take over another connection (comm port error, 57).
  void OpenSocket(int descriptor) override;
  bool IsOpen() const override { return fd_ >= 0; }
  void Write(std::string_view bytes) override;
  std::size_t WriteNow(std::string_view bytes) override;
  int OutputDescriptor() const override { return fd_; }
  int WaitingCount() override;
  char ReadOne() override;
  // A device without modem lines (a pty) reports the carrier as present. A closed line has
  // no carrier. The modem lines as read at Open() and at the last look (each wait, and once a
  // second while it lasts): no system call of its own.
  std::uint8_t ModemStatus() override;
  // Also usable after Close(): the device is opened for a moment, as the door raises DTR once
  // the line is closed. Without modem lines, or when the device cannot be reached after
  // Close(), the byte is only remembered.
  std::uint8_t ModemControl() override;
  void SetModemControl(std::uint8_t value) override;
  void Close() override;
  int PollDescriptor() const override { return fd_; }
  bool CarrierLost() const override { return IsOpen() && (stalled_ || carrierSeenLow_); }
  // A modem's DCD wakes no descriptor: it is looked at once a second while the door waits.
  std::optional<Millis> CarrierLookPeriod() const override;
  void LookAtCarrier() override;

 private:
  // The far end of a line without modem lines has gone: noted as a lost carrier.
  bool FarEndClosed(int errnoValue);
  void NoteModemLines(int bits);
  // Takes in what the line holds, when a wait or a look has said it may hold something.
  void Receive();
  // The device reports a hang-up.
  bool HungUp() const;
  // The descriptor for a modem line operation, opened for the moment when the line is closed;
  // -1 when there is none.
  int ControlDescriptor() const;
  void ReleaseControlDescriptor(int fd) const;

  PortMap ports_;
  std::chrono::milliseconds writeStallLimit_;
  int fd_ = -1;
  std::string devicePath_;  // of the last Open(), kept after Close()
  bool hasModemLines_ = true;
  std::uint8_t controlShadow_ = kDataTerminalReady | kRequestToSend;
  bool stalled_ = false;
  bool wrote_ = false;  // since Open(): a line that sent nothing has nothing to drain
  bool carrierSeenLow_ = false;
  std::uint8_t status_ = 0;
  std::string received_;
  std::size_t receivedPosition_ = 0;
  bool mayRead_ = false;  // a read would find bytes, or has not been tried since the last wait
};

}  // namespace quarrigan
