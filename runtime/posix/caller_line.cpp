// The transport chosen by the board's options, and the filters between it and the door.
#include "runtime/posix/caller_line.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "runtime/endings.h"
#include "runtime/error_numbers.h"
#include "runtime/posix/charset_probe.h"
#include "runtime/posix/descriptor_read.h"
#include "runtime/posix/line_utf8.h"
#include "runtime/posix/signals.h"
#include "runtime/posix/stream_line.h"
#include "runtime/posix/tcp_connect.h"
#include "runtime/posix/telnet_filter.h"
#include "runtime/posix/tty_serial_line.h"

namespace quarrigan {
namespace {

std::unique_ptr<LineTransport> TransportFor(const LaunchOptions& options) {
  if (options.socketDescriptor) {
    return std::make_unique<StreamLine>(*options.socketDescriptor, *options.socketDescriptor);
  }
  if (options.standardStreams) {
    return std::make_unique<StreamLine>(STDIN_FILENO, STDOUT_FILENO);
  }
  if (options.connectAddress) return nullptr;  // made when the line opens
  return std::make_unique<TtySerialLine>(
      TtySerialLine::PortMap{{"COM1", options.com1Device}, {"COM2", options.com2Device}});
}

}  // namespace

CallerLine::CallerLine(const LaunchOptions& options)
    : CallerLine(TransportFor(options),
                 FilterChoice{options.telnet, options.utf8, options.charsetProbe}) {
  if (!options.socketDescriptor && !options.standardStreams) {
    connectAddress_ = options.connectAddress;
  }
}

CallerLine::CallerLine(std::unique_ptr<LineTransport> transport, FilterChoice filters,
                       std::chrono::milliseconds writeStallLimit)
    : transport_(std::move(transport)), filterChoice_(filters), writeStallLimit_(writeStallLimit) {}

// Whatever an orderly end did not send is dropped: a destructor must not fail.
CallerLine::~CallerLine() {
  outgoing_.clear();
  Close();
}

void CallerLine::Open(const std::string& deviceText) {
  if (connectAddress_) {
    Close();
    transport_.reset();
    const int fd = ConnectTo(*connectAddress_);
    transport_ = std::make_unique<StreamLine>(fd, fd, writeStallLimit_, true);
  }
  if (!transport_) throw RuntimeFailure{kErrorDeviceIo, "caller line: open: no connection"};
  transport_->Open(deviceText);
  StartFilters();
}

void CallerLine::OpenSocket(int descriptor) {
  if (fcntl(descriptor, F_GETFL) < 0) {
    throw RuntimeFailure{
        kErrorDeviceIo, "socket " + std::to_string(descriptor) + ": open: " + std::strerror(errno)};
  }
  Close();
  transport_ = std::make_unique<StreamLine>(descriptor, descriptor, writeStallLimit_);
  transport_->Open("");
  StartFilters();
}

void CallerLine::StartFilters() {
  filters_.clear();
  outgoing_.clear();
  outputWaitingSince_.reset();
  outputStalled_ = false;
  received_.clear();
  arrived_.clear();
  if (filterChoice_.utf8) filters_.push_back(std::make_unique<Utf8LineFilter>());
  if (filterChoice_.telnet) filters_.push_back(std::make_unique<TelnetFilter>(trace_));
  if (trace_->On()) {
    trace_->Line("connection", std::string("filters: ") +
                                   (filterChoice_.telnet ? "telnet" : "no telnet") +
                                   (filterChoice_.utf8 ? ", UTF-8" : "") +
                                   (filterChoice_.probeCharset && !filterChoice_.utf8
                                        ? ", the terminal asked its character set"
                                        : ""));
    const std::optional<Millis> look = CarrierLookPeriod();
    trace_->Line("carrier", look ? "looked at every " + std::to_string(look->count()) + " ms"
                                 : "watched through the line's wake-ups");
  }
  for (std::size_t i = 0; i < filters_.size(); ++i) SendFrom(i + 1, filters_[i]->Greeting());
  Flush();
  cursorReportOutstanding_ = false;
  if (filterChoice_.probeCharset && !filterChoice_.utf8) ProbeCharset();
}

void CallerLine::ProbeCharset() {
  // No UTF-8 filter is in the chain yet, so the probe's two bytes go out as they are.
  SendFrom(0, std::string(kCharsetProbe));
  Flush();
  using Steady = std::chrono::steady_clock;
  const Steady::time_point deadline =
      Steady::now() + std::chrono::milliseconds(kCharsetProbeMillis);
  std::optional<int> column;
  while (!column && !FarEndGone()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
    if (left.count() <= 0 || PollDescriptor() < 0) break;
    pollfd look{PollDescriptor(), POLLIN, 0};
    const int ready = poll(&look, 1, static_cast<int>(left.count()) + 1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (look.revents & POLLIN) == 0) break;
    Flush();
    // The transport reads only once told that the line woke, as the wait tells it.
    TakeInLook();
    Receive();
    column = TakeCursorReport(arrived_);
  }
  cursorReportOutstanding_ = !column;
  if (trace_->On()) {
    trace_->Line("connection",
                 column ? "the terminal's cursor moved to column " + std::to_string(*column) +
                              (ReportSaysUtf8(*column) ? ": UTF-8" : ": code page 437")
                        : "no answer from the terminal in " + std::to_string(kCharsetProbeMillis) +
                              " ms: code page 437");
  }
  SendFrom(0, std::string(kCharsetProbeErase));
  if (column && ReportSaysUtf8(*column)) {
    filters_.insert(filters_.begin(), std::make_unique<Utf8LineFilter>());
  }
  Flush();
}

void CallerLine::SendFrom(std::size_t from, std::string bytes) {
  for (std::size_t i = from; i < filters_.size() && !bytes.empty(); ++i) {
    bytes = filters_[i]->Outgoing(bytes);
  }
  Gather(bytes);
}

void CallerLine::Write(std::string_view bytes) {
  if (!IsOpen()) return;
  if (!filters_.empty()) {
    SendFrom(0, std::string(bytes));
    return;
  }
  Gather(bytes);
}

void CallerLine::Gather(std::string_view bytes) {
  if (outputStalled_) return;  // the call is over: nothing more goes
  outgoing_ += bytes;
  // Once the transport is full, the wait sends more when it has room: trying again at every
  // write would only be refused.
  if (outgoing_.size() >= kOutputLimit && !outputWaitingSince_) Flush();
  if (outgoing_.size() > kHeldOutputLimit) SendAll();
}

void CallerLine::Flush() {
  if (outgoing_.empty() || !transport_) return;
  if (outputStalled_) {
    outgoing_.clear();
    return;
  }
  // Taken out first, so that a failing write is not tried again at Close(); the two buffers
  // trade places and keep their room.
  sending_.clear();
  sending_.swap(outgoing_);
  const std::size_t taken = std::min(transport_->WriteNow(sending_), sending_.size());
  if (taken == 0) {
    outgoing_.swap(sending_);
  } else {
    outgoing_.assign(sending_, taken);
  }
  if (outgoing_.empty()) {
    outputWaitingSince_.reset();
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (taken > 0 || !outputWaitingSince_) {
    outputWaitingSince_ = now;
  } else if (now - *outputWaitingSince_ >= writeStallLimit_) {
    // As a write that waits in vain: the caller takes nothing, so the call is over.
    outputStalled_ = true;
    if (trace_->On()) {
      trace_->Line("carrier", "output not taken for " + std::to_string(writeStallLimit_.count()) +
                                  " ms: the caller is gone");
    }
    outgoing_.clear();
    outputWaitingSince_.reset();
  }
}

void CallerLine::SendAll() {
  if (outgoing_.empty() || !transport_) return;
  sending_.clear();
  sending_.swap(outgoing_);
  outputWaitingSince_.reset();
  if (!outputStalled_) transport_->Write(sending_);
}

void CallerLine::Read(std::string& into) {
  if (!IsOpen()) return;
  if (arrived_.empty() && !OutputBackedUp()) Receive();
  into += arrived_;
  arrived_.clear();
}

void CallerLine::TakeInLook() {
  const std::size_t room = kInputLookLimit - std::min(received_.size(), kInputLookLimit);
  transport_->LookAtCarrier(received_, room);
}

void CallerLine::Receive() {
  // One look: what comes meanwhile is taken at the next call, when this has been read.
  if (received_.empty()) transport_->Read(received_, kInputLookLimit);
  if (received_.empty()) return;
  std::string raw;
  raw.swap(received_);
  for (std::size_t i = filters_.size(); i-- > 0;) {
    std::string data;
    std::string replies;
    filters_[i]->Incoming(raw, data, replies);
    if (!replies.empty()) {
      SendFrom(i + 1, std::move(replies));
      Flush();  // answers go at once: the far end may wait for them
    }
    raw = std::move(data);
  }
  arrived_ += raw;
  if (cursorReportOutstanding_ && TakeCursorReport(arrived_)) cursorReportOutstanding_ = false;
}

void CallerLine::Close() {
  SendAll();
  if (transport_) transport_->Close();
  received_.clear();
  arrived_.clear();
}

int CallerLine::PollDescriptor() const { return transport_ ? transport_->PollDescriptor() : -1; }

int CallerLine::OutputDescriptor() const {
  return transport_ ? transport_->OutputDescriptor() : -1;
}

bool CallerLine::FarEndGone() const {
  return transport_ && (outputStalled_ || transport_->Closed());
}

bool CallerLine::Closed() const { return FarEndGone() || (transport_ && HangupRequested()); }

std::optional<Millis> CallerLine::CarrierLookPeriod() const {
  if (!transport_) return std::nullopt;
  std::optional<Millis> period = transport_->CarrierLookPeriod();
  // A caller who takes no output wakes nothing: the stall is found by looking.
  if (!outgoing_.empty() && !outputStalled_ && (!period || kOutputLookPeriod < *period)) {
    period = kOutputLookPeriod;
  }
  return period;
}

void CallerLine::LookAtCarrier() {
  if (!transport_) return;
  const bool lostBefore = FarEndGone();
  TakeInLook();
  Flush();
  if (!lostBefore && FarEndGone() && trace_->On()) {
    trace_->Line("carrier", "the line reports the caller gone");
  }
}

Modem* CallerLine::ModemLines() { return transport_ ? transport_->ModemLines() : nullptr; }

}  // namespace quarrigan
