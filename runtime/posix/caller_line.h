// The caller's connection: one transport (a serial device, a socket, standard input and
// output, a connection the door makes) with a chain of byte filters on top (telnet, UTF-8).
// It can switch to a socket handed over later, when the drop file names one.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/command_line.h"
#include "runtime/posix/descriptor_write.h"
#include "runtime/posix/line_filter.h"
#include "runtime/serial_line.h"

namespace quarrigan {

struct FilterChoice {
  bool telnet = false;  // the far end speaks telnet: commands answered or dropped, 255 escaped
  bool utf8 = false;    // the caller's terminal shows UTF-8 rather than code page 437
};

class CallerLine : public SerialLine {
 public:
  // The transport the options name: --socket, --stdio, --connect, else the serial ports.
  explicit CallerLine(const LaunchOptions& options);
  // A given transport (tests); nullptr for none until OpenSocket().
  CallerLine(std::unique_ptr<SerialLine> transport, FilterChoice filters,
             std::chrono::milliseconds writeStallLimit = kDefaultWriteStallLimit);
  ~CallerLine() override;
  CallerLine(const CallerLine&) = delete;
  CallerLine& operator=(const CallerLine&) = delete;

  static constexpr std::size_t kOutputLimit = 4096;

  // With --connect, the connection is made here, so that a failure reaches the error trap.
  void Open(const std::string& deviceText) override;
  // The caller is on this inherited socket from now on, whatever the transport was.
  void OpenSocket(int descriptor) override;
  bool IsOpen() const override { return transport_ && transport_->IsOpen(); }
  // Gathers the bytes, so that a screen goes out in one write; sent once they pass
  // kOutputLimit, and by Flush().
  void Write(std::string_view bytes) override;
  void Flush() override;
  int WaitingCount() override;
  char ReadOne() override;
  std::uint8_t ModemStatus() override;
  std::uint8_t ModemControl() override;
  void SetModemControl(std::uint8_t value) override;
  // Sends what is gathered first.
  void Close() override;
  int PollDescriptor() const override;
  bool CarrierLost() const override;
  std::optional<Millis> CarrierLookPeriod() const override;
  void LookAtCarrier() override;

 private:
  // Fresh filters for a new connection, and their greetings sent.
  void StartFilters();
  // Bytes from filter `from` on (towards the wire) and then out on the transport.
  void SendFrom(std::size_t from, std::string bytes);
  // Takes the transport's raw bytes through the filters into the waiting bytes.
  void Receive();

  std::unique_ptr<SerialLine> transport_;
  std::optional<std::string> connectAddress_;
  FilterChoice filterChoice_;
  std::chrono::milliseconds writeStallLimit_;
  // Door side first: outgoing bytes pass them in order, incoming bytes in reverse.
  std::vector<std::unique_ptr<LineFilter>> filters_;
  std::string waiting_;
  std::size_t waitingPosition_ = 0;
  std::string outgoing_;  // filtered, not yet written
  std::string sending_;   // what the last Flush() wrote
};

}  // namespace quarrigan
