// termios and modem-line ioctls behind the SerialLine interface.
#include "runtime/posix/tty_serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/endings.h"
#include "runtime/error_numbers.h"
#include "runtime/posix/descriptor_read.h"
#include "runtime/posix/device_text.h"
#include "runtime/posix/hangup_signal.h"
#include "runtime/posix/line_settings.h"

namespace quarrigan {
namespace {

constexpr int kOpenFlags = O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;

// A device that stops working is a comm port error; the rest maps as for files.
int LineErrorNumber(int errnoValue) {
  if (errnoValue == EIO || errnoValue == ENXIO || errnoValue == ENODEV) return kErrorDeviceIo;
  return ErrorNumberForErrno(errnoValue);
}

// The detail names the device and the call, so that the sysop knows which port failed how.
[[noreturn]] void FailLine(int errnoValue, const std::string& path, const char* operation) {
  throw RuntimeFailure{LineErrorNumber(errnoValue),
                       path + ": " + operation + ": " + std::strerror(errnoValue)};
}

constexpr Millis kCarrierLookPeriod{1'000};

bool LacksModemLines(int errnoValue) { return errnoValue == ENOTTY || errnoValue == EINVAL; }

std::uint8_t ControlByte(int bits) {
  std::uint8_t value = 0;
  if (bits & TIOCM_DTR) value |= kDataTerminalReady;
  if (bits & TIOCM_RTS) value |= kRequestToSend;
  return value;
}

}  // namespace

TtySerialLine::PortMap TtySerialLine::DefaultPorts() {
  return {{"COM1", "/dev/ttyS0"}, {"COM2", "/dev/ttyS1"}};
}

TtySerialLine::TtySerialLine(PortMap ports, std::chrono::milliseconds writeStallLimit)
    : ports_(std::move(ports)), writeStallLimit_(writeStallLimit) {}

TtySerialLine::~TtySerialLine() { Close(); }

void TtySerialLine::Open(const std::string& deviceText) {
  Close();
  const DeviceText text = ParseDeviceText(deviceText);
  const auto port = ports_.find(text.portName);
  if (port == ports_.end()) {
    throw RuntimeFailure{kErrorBadFileName,
                         "serial port \"" + text.portName + "\": not COM1 or COM2"};
  }
  if (text.speed) LineSpeed(*text.speed);

  const std::string& path = port->second;
  const int fd = open(path.c_str(), kOpenFlags);
  if (fd < 0) FailLine(errno, path, "open");
  const auto fail = [fd, &path](int errnoValue, const char* operation) {
    close(fd);
    FailLine(errnoValue, path, operation);
  };

  termios settings{};
  if (tcgetattr(fd, &settings) != 0) fail(errno, "tcgetattr");
  ApplyDeviceText(text, settings);
  if (tcsetattr(fd, TCSANOW, &settings) != 0) fail(errno, "tcsetattr");

  int bits = 0;
  hasModemLines_ = true;
  if (ioctl(fd, TIOCMGET, &bits) != 0) {
    if (!LacksModemLines(errno)) fail(errno, "ioctl TIOCMGET");
    hasModemLines_ = false;
  }

  fd_ = fd;
  devicePath_ = port->second;
  stalled_ = false;
  wrote_ = false;
  carrierSeenLow_ = false;
  status_ = kCarrierDetect;  // a device without modem lines has nothing to lose
  if (hasModemLines_) NoteModemLines(bits);
  received_.clear();
  receivedPosition_ = 0;
  // What the caller typed ahead is found by the first wait.
  mayRead_ = false;
}

void TtySerialLine::Write(std::string_view bytes) {
  if (!IsOpen() || stalled_ || bytes.empty()) return;
  wrote_ = true;
  const WriteResult result = WriteFully(fd_, bytes, false, writeStallLimit_);
  if (result.outcome == WriteOutcome::kStalled) stalled_ = true;
  if (result.outcome == WriteOutcome::kFailed) {
    if (FarEndClosed(result.errnoValue)) return;
    throw RuntimeFailure{kErrorDeviceIo,
                         devicePath_ + ": write: " + std::strerror(result.errnoValue)};
  }
}

std::size_t TtySerialLine::WriteNow(std::string_view bytes) {
  if (!IsOpen() || stalled_ || bytes.empty()) return bytes.size();  // nowhere to go: dropped
  wrote_ = true;
  const WriteResult result = WriteAvailable(fd_, bytes, false);
  if (result.outcome == WriteOutcome::kFailed) {
    if (FarEndClosed(result.errnoValue)) return bytes.size();
    throw RuntimeFailure{kErrorDeviceIo,
                         devicePath_ + ": write: " + std::strerror(result.errnoValue)};
  }
  return result.written;
}

void TtySerialLine::Receive() {
  if (receivedPosition_ == received_.size()) {
    received_.clear();
    receivedPosition_ = 0;
  }
  if (!mayRead_ || carrierSeenLow_) return;
  const std::size_t unread = received_.size() - receivedPosition_;
  if (unread >= kInputLookLimit) return;  // taken in once this is read
  // What the line had is taken; the next wait says when more comes, unless the bound left some
  // behind.
  const ReadResult result = ReadAvailable(fd_, received_, kInputLookLimit - unread);
  mayRead_ = result.end == ReadEnd::kLimit;
  // A raw line reads 0 bytes when it holds none, and also once a line without modem lines
  // has been hung up by its far end: the device itself tells which.
  if (result.end == ReadEnd::kZeroRead && !hasModemLines_ && HungUp()) carrierSeenLow_ = true;
  if (result.end == ReadEnd::kFailed && !FarEndClosed(result.errnoValue)) {
    FailLine(result.errnoValue, devicePath_, "read");
  }
}

int TtySerialLine::WaitingCount() {
  if (!IsOpen()) return 0;
  if (receivedPosition_ == received_.size()) Receive();
  return static_cast<int>(received_.size() - receivedPosition_);
}

char TtySerialLine::ReadOne() {
  if (!IsOpen()) return '\0';
  if (receivedPosition_ == received_.size()) {
    mayRead_ = true;  // asked for a byte without a count first: look at once
    Receive();
    if (receivedPosition_ == received_.size()) return '\0';
  }
  return received_[receivedPosition_++];
}

bool TtySerialLine::FarEndClosed(int errnoValue) {
  // A device without modem lines (a pty standing in for a modem) reports the caller's hang-up
  // as EIO; on a real port EIO is the port itself failing.
  if (hasModemLines_ || errnoValue != EIO) return false;
  carrierSeenLow_ = true;
  return true;
}

void TtySerialLine::NoteModemLines(int bits) {
  status_ = 0;
  if (bits & TIOCM_CAR) status_ |= kCarrierDetect;
  if (bits & TIOCM_RNG) status_ |= kRingIndicator;
  if (bits & TIOCM_DSR) status_ |= kDataSetReady;
  if (bits & TIOCM_CTS) status_ |= kClearToSend;
  if (!(status_ & kCarrierDetect)) carrierSeenLow_ = true;
}

std::uint8_t TtySerialLine::ModemStatus() {
  if (!IsOpen()) return 0;
  std::uint8_t status = status_;
  if (stalled_ || carrierSeenLow_ || HangupRequested()) {
    status &= static_cast<std::uint8_t>(~kCarrierDetect);
  }
  return status;
}

std::optional<Millis> TtySerialLine::CarrierLookPeriod() const {
  if (!IsOpen() || !hasModemLines_ || CarrierLost()) return std::nullopt;
  return kCarrierLookPeriod;
}

void TtySerialLine::LookAtCarrier() {
  if (!IsOpen() || CarrierLost()) return;
  mayRead_ = true;
  if (hasModemLines_) {
    int bits = 0;
    if (ioctl(fd_, TIOCMGET, &bits) != 0) FailLine(errno, devicePath_, "ioctl TIOCMGET");
    NoteModemLines(bits);
    return;
  }
  // Without modem lines (a pty), the device's own hang-up is the end of the call: its read
  // fails, or, woken with nothing to read, a look at the device tells.
  const std::size_t before = received_.size() - receivedPosition_;
  Receive();
  if (CarrierLost() || received_.size() - receivedPosition_ != before) return;
  if (HungUp()) carrierSeenLow_ = true;
}

bool TtySerialLine::HungUp() const {
  pollfd entry{fd_, 0, 0};
  return poll(&entry, 1, 0) > 0 && (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

int TtySerialLine::ControlDescriptor() const {
  if (!hasModemLines_) return -1;
  if (IsOpen()) return fd_;
  if (devicePath_.empty()) return -1;
  return open(devicePath_.c_str(), kOpenFlags);
}

void TtySerialLine::ReleaseControlDescriptor(int fd) const {
  if (fd >= 0 && fd != fd_) close(fd);
}

std::uint8_t TtySerialLine::ModemControl() {
  const int fd = ControlDescriptor();
  if (fd < 0) return controlShadow_;
  int bits = 0;
  const bool ok = ioctl(fd, TIOCMGET, &bits) == 0;
  const int ioctlErrno = errno;
  ReleaseControlDescriptor(fd);
  if (ok) {
    controlShadow_ = ControlByte(bits);
  } else if (IsOpen()) {
    FailLine(ioctlErrno, devicePath_, "ioctl TIOCMGET");
  }
  return controlShadow_;
}

void TtySerialLine::SetModemControl(std::uint8_t value) {
  controlShadow_ = value & (kDataTerminalReady | kRequestToSend);
  const int fd = ControlDescriptor();
  if (fd < 0) return;
  int bits = 0;
  bool ok = ioctl(fd, TIOCMGET, &bits) == 0;
  if (ok) {
    bits &= ~(TIOCM_DTR | TIOCM_RTS);
    if (value & kDataTerminalReady) bits |= TIOCM_DTR;
    if (value & kRequestToSend) bits |= TIOCM_RTS;
    ok = ioctl(fd, TIOCMSET, &bits) == 0;
  }
  const int ioctlErrno = errno;
  ReleaseControlDescriptor(fd);
  if (!ok && IsOpen()) FailLine(ioctlErrno, devicePath_, "ioctl TIOCMSET");
}

void TtySerialLine::Close() {
  if (fd_ >= 0 && !CarrierLost() && wrote_) DrainOutput(fd_);
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  received_.clear();
  receivedPosition_ = 0;
}

void TtySerialLine::OpenSocket(int /*descriptor*/) {
  throw RuntimeFailure{kErrorDeviceIo, "caller line: open socket: not supported on this line"};
}

}  // namespace quarrigan
