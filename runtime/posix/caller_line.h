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
#include "runtime/connection.h"
#include "runtime/posix/descriptor_write.h"
#include "runtime/posix/line_filter.h"
#include "runtime/posix/line_transport.h"
#include "runtime/trace.h"

namespace quarrigan {

struct FilterChoice {
  bool telnet = false;  // the far end speaks telnet: commands answered or dropped, 255 escaped
  bool utf8 = false;    // the caller's terminal shows UTF-8 rather than code page 437
  // Ask the terminal once the line opens whether it shows UTF-8 (then as utf8 above).
  bool probeCharset = false;
};

class CallerLine : public Connection {
 public:
  // The transport the options name: --socket, --stdio, --connect, else the serial ports.
  explicit CallerLine(const LaunchOptions& options);
  // A given transport (tests); nullptr for none until OpenSocket().
  CallerLine(std::unique_ptr<LineTransport> transport, FilterChoice filters,
             std::chrono::milliseconds writeStallLimit = kDefaultWriteStallLimit);
  ~CallerLine() override;
  CallerLine(const CallerLine&) = delete;
  CallerLine& operator=(const CallerLine&) = delete;

  // Gathered output is sent once it passes this.
  static constexpr std::size_t kOutputLimit = 4096;
  // While more than this waits to be taken by the transport, no more input is read.
  static constexpr std::size_t kBackedUpLimit = 64 * 1024;
  // Past this, Write() waits (up to the stall limit) until all that is gathered has gone, so
  // that memory stays bounded whatever the door writes between two waits.
  static constexpr std::size_t kHeldOutputLimit = 4 * kBackedUpLimit;
  // While output waits, the line is looked at this often to find a caller who takes none.
  static constexpr Millis kOutputLookPeriod{1'000};

  // Where the line's decisions are traced: its filters, the telnet options, the carrier.
  void SetTrace(Trace& trace) { trace_ = &trace; }

  // With --connect, the connection is made here, so that a failure reaches the error trap.
  void Open(const std::string& deviceText) override;
  // The caller is on this inherited socket from now on, whatever the transport was.
  void OpenSocket(int descriptor) override;
  bool IsOpen() const override { return transport_ && transport_->IsOpen(); }
  // Gathers the bytes, so that a screen goes out in one write; sent once they pass
  // kOutputLimit, and by Flush(), as far as the transport takes them without waiting. What it
  // does not take waits for the next wait, which sends it as the transport takes more. Output
  // that takes no byte for the stall limit reads as a lost carrier.
  void Write(std::string_view bytes) override;
  void Flush() override;
  std::size_t PendingOutput() const override { return outgoing_.size(); }
  bool OutputBackedUp() const override { return outgoing_.size() > kBackedUpLimit; }
  int OutputDescriptor() const override;
  // What the transport took in, through the filters; nothing while the output is backed up.
  void Read(std::string& into) override;
  // Sends what is gathered first.
  void Close() override;
  int PollDescriptor() const override;
  // Also once the board has asked the door to hang up.
  bool Closed() const override;
  std::optional<Millis> CarrierLookPeriod() const override;
  void LookAtCarrier() override;
  // The transport's, on a serial device with modem lines.
  Modem* ModemLines() override;

 private:
  // Fresh filters for a new connection, and their greetings sent.
  void StartFilters();
  // Asks the terminal which character set it shows, waiting a bounded time for the answer,
  // and adds the UTF-8 filter when that is its answer.
  void ProbeCharset();
  // Bytes from filter `from` on (towards the wire) and then out on the transport.
  void SendFrom(std::size_t from, std::string bytes);
  // Takes what the transport took in (reading it when nothing is left) through the filters
  // into what waits for the door.
  void Receive();
  // The transport's look at the line, taking in what came as far as the bound leaves room.
  void TakeInLook();
  // The caller went, as the transport or the output found: the hang-up signal aside.
  bool FarEndGone() const;
  // Adds filtered bytes to what waits to go, and sends once there is enough.
  void Gather(std::string_view bytes);
  // Sends all that is gathered, waiting as long as the transport takes it.
  void SendAll();

  std::unique_ptr<LineTransport> transport_;
  std::optional<std::string> connectAddress_;
  FilterChoice filterChoice_;
  std::chrono::milliseconds writeStallLimit_;
  // Door side first: outgoing bytes pass them in order, incoming bytes in reverse.
  std::vector<std::unique_ptr<LineFilter>> filters_;
  std::string received_;  // taken in from the transport, not yet through the filters
  std::string arrived_;   // through the filters, not yet read by the door
  std::string outgoing_;  // filtered, not yet taken by the transport
  std::string sending_;   // what the last Flush() offered
  // Since when output has waited without the transport taking a byte.
  std::optional<std::chrono::steady_clock::time_point> outputWaitingSince_;
  bool outputStalled_ = false;
  // The terminal was asked for the cursor's place and has not answered: a late answer is
  // taken out of what it sends, so that it never reaches the door as keys.
  bool cursorReportOutstanding_ = false;
  Trace* trace_ = &NoTrace();
};

}  // namespace quarrigan
