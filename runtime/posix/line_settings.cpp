// termios settings made from a device text.
#include "runtime/posix/line_settings.h"

#include <string>

#include "runtime/endings.h"
#include "runtime/error_numbers.h"

namespace quarrigan {
namespace {

// The bits to OR into c_cflag once kParityMask is cleared: 'N' adds none, so no parity holds only
// because of that clearing. Mark and space exist only where the platform defines CMSPAR; elsewhere
// 'M' and 'S' fail like an unknown letter.
tcflag_t ParityFlags(char parity) {
  switch (parity) {
    case 'N':
      return 0;
    case 'E':
      return PARENB;
    case 'O':
      return PARENB | PARODD;
#ifdef CMSPAR
    case 'M':
      return PARENB | PARODD | CMSPAR;
    case 'S':
      return PARENB | CMSPAR;
#endif
    default:
      throw RuntimeFailure{kErrorBadFileName,
                           std::string("serial parity \"") + parity + "\": not one a port takes"};
  }
}

// CSIZE is a field of several bits, so the caller clears it before adding one of these. A count
// other than 5, 6 or 7 gives CS8 without a failure.
tcflag_t DataBitsFlag(int dataBits) {
  switch (dataBits) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    default:
      return CS8;
  }
}

#ifdef CMSPAR
// CMSPAR has to be cleared with the rest: left over from mark or space parity, it would turn a
// newly asked 'E' into space parity.
constexpr tcflag_t kParityMask = PARENB | PARODD | CMSPAR;
#else
constexpr tcflag_t kParityMask = PARENB | PARODD;
#endif

}  // namespace

speed_t LineSpeed(int speed) {
  switch (speed) {
    case 300:
      return B300;
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      throw RuntimeFailure{kErrorBadFileName,
                           "serial speed " + std::to_string(speed) + ": not one a port takes"};
  }
}

void ApplyDeviceText(const DeviceText& text, termios& settings) {
  // cfmakeraw forces 8 bits without parity, which is not "keep the current framing".
  const tcflag_t framing = settings.c_cflag & (CSIZE | kParityMask | CSTOPB);
  cfmakeraw(&settings);
  // cfmakeraw has just set CS8, whose bits would swallow a saved CS7 if they were merely ORed
  // together.
  settings.c_cflag &= ~(CSIZE | kParityMask | CSTOPB);
  settings.c_cflag |= framing;
  // CLOCAL keeps the driver from acting on the modem's carrier line, and CREAD turns the receiver
  // on. Without HUPCL, closing the port does not drop DTR.
  settings.c_cflag |= CLOCAL | CREAD;
  settings.c_cflag &= ~HUPCL;
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;

  // A speed or parity that is refused throws from here on, when settings has already been made
  // raw.
  if (text.speed) {
    const speed_t speed = LineSpeed(*text.speed);
    cfsetispeed(&settings, speed);
    cfsetospeed(&settings, speed);
  }
  if (text.parity) {
    settings.c_cflag &= ~kParityMask;
    settings.c_cflag |= ParityFlags(*text.parity);
  }
  if (text.dataBits) {
    settings.c_cflag &= ~CSIZE;
    settings.c_cflag |= DataBitsFlag(*text.dataBits);
  }
  if (text.stopBits) {
    if (*text.stopBits == 2) {
      settings.c_cflag |= CSTOPB;
    } else {
      settings.c_cflag &= ~CSTOPB;
    }
  }
  if (text.hardwareFlowControl) {
    settings.c_cflag |= CRTSCTS;
  } else {
    settings.c_cflag &= ~CRTSCTS;
  }
}

}  // namespace quarrigan
