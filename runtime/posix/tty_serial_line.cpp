// termios and modem-line ioctls behind the LineTransport and Modem interfaces.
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
  carrierDetect_ = false;
  if (hasModemLines_) NoteModemLines(bits);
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

void TtySerialLine::Read(std::string& into, std::size_t limit) {
  if (!IsOpen() || !mayRead_ || carrierSeenLow_ || limit == 0) return;
  // What the line had is taken; the next wait says when more comes, unless the bound left some
  // behind.
  const ReadResult result = ReadAvailable(fd_, into, limit);
  mayRead_ = result.end == ReadEnd::kLimit;
  // A raw line reads 0 bytes when it holds none, and also once a line without modem lines
  // has been hung up by its far end: the device itself tells which.
  if (result.end == ReadEnd::kZeroRead && !hasModemLines_ && HungUp()) carrierSeenLow_ = true;
  if (result.end == ReadEnd::kFailed && !FarEndClosed(result.errnoValue)) {
    FailLine(result.errnoValue, devicePath_, "read");
  }
}

bool TtySerialLine::FarEndClosed(int errnoValue) {
  // A device without modem lines (a pty standing in for a modem) reports the caller's hang-up
  // as EIO; on a real port EIO is the port itself failing.
  if (hasModemLines_ || errnoValue != EIO) return false;
  carrierSeenLow_ = true;
  return true;
}

void TtySerialLine::NoteModemLines(int bits) {
  carrierDetect_ = (bits & TIOCM_CAR) != 0;
  if (!carrierDetect_) carrierSeenLow_ = true;
}

bool TtySerialLine::CarrierDetect() { return IsOpen() && carrierDetect_; }

std::optional<Millis> TtySerialLine::CarrierLookPeriod() const {
  if (!IsOpen() || !hasModemLines_ || Closed()) return std::nullopt;
  return kCarrierLookPeriod;
}

void TtySerialLine::LookAtCarrier(std::string& into, std::size_t limit) {
  if (!IsOpen() || Closed()) return;
  mayRead_ = true;
  if (hasModemLines_) {
    int bits = 0;
    if (ioctl(fd_, TIOCMGET, &bits) != 0) FailLine(errno, devicePath_, "ioctl TIOCMGET");
    NoteModemLines(bits);
    return;
  }
  // Without modem lines (a pty), the device's own hang-up is the end of the call: its read
  // fails, or, woken with nothing to read, a look at the device tells.
  const std::size_t before = into.size();
  Read(into, limit);
  if (Closed() || into.size() != before) return;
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

void TtySerialLine::RaiseDtr() {
  const int fd = ControlDescriptor();
  if (fd < 0) return;
  // The other control lines are written back as the device has them.
  int bits = 0;
  const char* failed = nullptr;
  if (ioctl(fd, TIOCMGET, &bits) != 0) {
    failed = "ioctl TIOCMGET";
  } else {
    bits |= TIOCM_DTR;
    if (ioctl(fd, TIOCMSET, &bits) != 0) failed = "ioctl TIOCMSET";
  }
  const int ioctlErrno = errno;
  ReleaseControlDescriptor(fd);
  if (failed != nullptr && IsOpen()) FailLine(ioctlErrno, devicePath_, failed);
}

void TtySerialLine::Close() {
  if (fd_ >= 0 && !Closed() && wrote_) DrainOutput(fd_);
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

}  // namespace quarrigan
