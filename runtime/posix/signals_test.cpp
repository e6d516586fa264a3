// SIGHUP and SIGTERM close the caller's line on both kinds of transport; SIGPIPE no longer kills.
// Each case runs in a child process, since the flag cannot be taken back.
#include "runtime/posix/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <memory>

#include "runtime/posix/caller_line.h"
#include "runtime/posix/stream_line.h"
#include "runtime/posix/tty_serial_line.h"

namespace quarrigan {
namespace {

bool HasCarrier(const Connection& line) { return line.IsOpen() && !line.Closed(); }

// The exit status names the first check that failed; 0 when all held.
int CarrierAfterSignal(int signalNumber) {
  InstallHangupSignals();

  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return 10;
  CallerLine stream(std::make_unique<StreamLine>(ends[0], ends[0]), FilterChoice{});
  stream.Open("COM1:");

  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 11;
  CallerLine tty(std::make_unique<TtySerialLine>(TtySerialLine::PortMap{{"COM1", ptsname(master)}}),
                 FilterChoice{});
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
  StreamLine line(input[0], output[1]);
  line.Open("COM1:");
  line.Write("anyone there?");
  return line.Closed() ? 0 : 1;
}

TEST(HangupSignalDeathTest, BrokenPipeIsALostCarrier) {
  EXPECT_EXIT(std::exit(WriteToClosedPipe()), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quarrigan
