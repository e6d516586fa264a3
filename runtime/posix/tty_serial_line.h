// The caller's line on a serial device: a modem on /dev/ttyS0, a USB adapter, or a pty in tests.
#pragma once

#include <chrono>
#include <map>
#include <string>

#include "runtime/posix/descriptor_write.h"
#include "runtime/posix/line_transport.h"

namespace quarrigan {

// The modem's lines are reached through the open port: DCD from TIOCMGET, DTR set by TIOCMSET.
class TtySerialLine : public LineTransport, public Modem {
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
  bool IsOpen() const override { return fd_ >= 0; }
  void Write(std::string_view bytes) override;
  std::size_t WriteNow(std::string_view bytes) override;
  int OutputDescriptor() const override { return fd_; }
  void Read(std::string& into, std::size_t limit) override;
  void Close() override;
  int PollDescriptor() const override { return fd_; }
  bool Closed() const override { return IsOpen() && (stalled_ || carrierSeenLow_); }
  // A modem's DCD wakes no descriptor: it is looked at once a second while the door waits.
  std::optional<Millis> CarrierLookPeriod() const override;
  void LookAtCarrier(std::string& into, std::size_t limit) override;
  // A device without modem lines (a pty) has none to offer.
  Modem* ModemLines() override { return hasModemLines_ ? this : nullptr; }

  // DCD as read at Open() and at the last look (each wait, and once a second while it lasts):
  // no system call of its own. A closed line has no carrier.
  bool CarrierDetect() override;
  // Also usable after Close(): the device is opened for a moment. When the device cannot be
  // reached after Close(), nothing is raised.
  void RaiseDtr() override;

 private:
  // The far end of a line without modem lines has gone: noted as a lost carrier.
  bool FarEndClosed(int errnoValue);
  void NoteModemLines(int bits);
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
  bool stalled_ = false;
  bool wrote_ = false;  // since Open(): a line that sent nothing has nothing to drain
  bool carrierSeenLow_ = false;
  bool carrierDetect_ = false;
  bool mayRead_ = false;  // a read would find bytes, or has not been tried since the last wait
};

}  // namespace quarrigan
