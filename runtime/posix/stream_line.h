// The caller's line as a connection handed over by a board: a socket, or standard input and
// output (pipes, a socket or a pseudo-terminal).
#pragma once

#include <chrono>
#include <string>

#include "runtime/posix/descriptor_write.h"
#include "runtime/posix/line_transport.h"

namespace quarrigan {

// The connection is closed once end of file has been read, a read or a write finds the peer
// gone (EIO on a pty whose master closed, EPIPE, ECONNRESET) or a write stalls for the stall
// limit. A read with nothing waiting is never a hang-up. There are no modem lines.
class StreamLine : public LineTransport {
 public:
  // readFd and writeFd are the same descriptor for a socket. The line does not own them unless
  // told so: Close() leaves them open, in the blocking mode in which Open() found them.
  StreamLine(int readFd, int writeFd,
             std::chrono::milliseconds writeStallLimit = kDefaultWriteStallLimit,
             bool ownsDescriptor = false);
  ~StreamLine() override;
  StreamLine(const StreamLine&) = delete;
  StreamLine& operator=(const StreamLine&) = delete;

  // The device text is not looked at: a connection has no speed or framing. Descriptors that
  // cannot be used are a comm port error (57).
  void Open(const std::string& deviceText) override;
  bool IsOpen() const override { return open_; }
  // A failure other than the peer going away is a comm port error (57).
  void Write(std::string_view bytes) override;
  std::size_t WriteNow(std::string_view bytes) override;
  int OutputDescriptor() const override { return open_ ? writeFd_ : -1; }
  // Reads the connection only when a wait has reported it (LookAtCarrier()), until a read
  // finds it empty.
  void Read(std::string& into, std::size_t limit) override;
  // Waits (bounded) until the output has left a terminal, and gives a terminal back its
  // settings.
  void Close() override;
  int PollDescriptor() const override { return open_ ? readFd_ : -1; }
  bool Closed() const override { return open_ && peerGone_; }
  void LookAtCarrier(std::string& into, std::size_t limit) override;

 private:
  void WatchForHangUp();

  int readFd_;
  int writeFd_;
  std::chrono::milliseconds writeStallLimit_;
  bool ownsDescriptor_;
  bool open_ = false;
  bool peerGone_ = false;
  bool mayRead_ = false;
  bool wrote_ = false;  // since Open(): a line that sent nothing has nothing to drain
  bool writeIsSocket_ = false;
  int readFlags_ = 0;
  int rawModeSlot_ = -1;  // the terminal settings to put back, when the caller is on a tty
  int writeFlags_ = 0;
};

}  // namespace quarrigan
