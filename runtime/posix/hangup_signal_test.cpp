// SIGHUP and SIGTERM read as a lost carrier on both kinds of line; SIGPIPE no longer kills.
// Each case runs in a child process, since the flag cannot be taken back.
#include "runtime/posix/hangup_signal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "runtime/posix/stream_serial_line.h"
#include "runtime/posix/tty_serial_line.h"

namespace quarrigan {
namespace {

bool HasCarrier(SerialLine& line) { return (line.ModemStatus() & kCarrierDetect) != 0; }

// The exit status names the first check that failed; 0 when all held.
int CarrierAfterSignal(int signalNumber) {
  InstallHangupSignals();

  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return 10;
  StreamSerialLine stream(ends[0], ends[0]);
  stream.Open("COM1:");

  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 11;
  TtySerialLine tty({{"COM1", ptsname(master)}});
  tty.Open("COM1:9600,N,8,1");

  if (HangupRequested() || !HasCarrier(stream) || !HasCarrier(tty)) return 1;
  raise(signalNumber);
  if (!HangupRequested()) return 2;
  if (HasCarrier(stream)) return 3;
  if (HasCarrier(tty)) return 4;
  return 0;
}

TEST(HangupSignalDeathTest, HangUpAndTerminateDropTheCarrier) {
  EXPECT_EXIT(std::exit(CarrierAfterSignal(SIGHUP)), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(std::exit(CarrierAfterSignal(SIGTERM)), testing::ExitedWithCode(0), "");
}

// Standard output is a pipe, written with write(): only the ignored SIGPIPE keeps us alive.
int WriteToClosedPipe() {
  InstallHangupSignals();
  int input[2];
  int output[2];
  if (pipe(input) != 0 || pipe(output) != 0) return 10;
  close(output[0]);
  StreamSerialLine line(input[0], output[1]);
  line.Open("COM1:");
  line.Write("anyone there?");
  return HasCarrier(line) ? 1 : 0;
}

TEST(HangupSignalDeathTest, BrokenPipeIsALostCarrier) {
  EXPECT_EXIT(std::exit(WriteToClosedPipe()), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quarrigan
