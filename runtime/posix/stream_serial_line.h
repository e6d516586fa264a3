// The caller's line as a connection handed over by a board: a socket, or standard input and output.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

#include "runtime/posix/descriptor_write.h"
#include "runtime/posix/line_utf8.h"
#include "runtime/posix/telnet_filter.h"
#include "runtime/serial_line.h"

namespace quarrigan {

struct StreamOptions {
  // The client speaks telnet: its commands are answered or dropped, byte 255 is escaped.
  bool telnet = false;
  // The caller's terminal shows UTF-8: codes 128 to 255 go out as their glyphs, and what
  // comes back is turned into CP437 again.
  bool utf8 = false;
};

// The carrier is "the peer is still there": it is gone once end of file has been read, the
// descriptors report a hang-up or an error, a write finds the peer gone (EPIPE, ECONNRESET) or
// stalls for the stall limit, or a hang-up signal has come. The modem control byte is only
// remembered.
class StreamSerialLine : public SerialLine {
 public:
  // readFd and writeFd are the same descriptor for a socket. The line does not own them:
  // Close() leaves them open, in the blocking mode in which Open() found them.
  StreamSerialLine(int readFd, int writeFd, StreamOptions options = {},
                   std::chrono::milliseconds writeStallLimit = kDefaultWriteStallLimit);
  ~StreamSerialLine() override;
  StreamSerialLine(const StreamSerialLine&) = delete;
  StreamSerialLine& operator=(const StreamSerialLine&) = delete;

  // The device text is not looked at: the door has checked the port name, and a connection
  // has no speed or framing. Descriptors that cannot be used are a comm port error (57).
  void Open(const std::string& deviceText) override;
  // Not yet: a line of this kind cannot take over another connection (comm port error, 57).
  void OpenSocket(int descriptor) override;
  bool IsOpen() const override { return open_; }
  void Write(std::string_view bytes) override;
  int WaitingCount() override;
  char ReadOne() override;
  std::uint8_t ModemStatus() override;
  std::uint8_t ModemControl() override { return control_; }
  void SetModemControl(std::uint8_t value) override { control_ = value; }
  void Close() override;
  // -1 once the peer is gone, since a descriptor at end of file would wake every wait.
  int PollDescriptor() const override;

 private:
  // Takes in whatever the connection has to give, without waiting.
  void Receive();
  // Telnet first, then UTF-8, into the waiting bytes.
  void Decode(std::string_view received);
  void SendRaw(std::string_view bytes);
  void WatchForHangUp();

  int readFd_;
  int writeFd_;
  StreamOptions options_;
  std::chrono::milliseconds writeStallLimit_;
  bool open_ = false;
  bool peerGone_ = false;
  bool writeIsSocket_ = false;
  int readFlags_ = 0;
  int rawModeSlot_ = -1;  // the terminal settings to put back, when the caller is on a tty
  int writeFlags_ = 0;
  std::uint8_t control_ = kDataTerminalReady | kRequestToSend;
  TelnetFilter telnet_;
  Utf8LineDecoder utf8_;
  std::deque<char> waiting_;
};

}  // namespace quarrigan
