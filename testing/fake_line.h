// The caller's end of the line in tests: records every byte the door sends, feeds scripted
// input at simulated times, and drops the carrier on a trigger.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/clock.h"
#include "runtime/connection.h"

namespace quarrigan {

class FakeLine : public Connection, public Modem {
 public:
  explicit FakeLine(const Clock& clock) : clock_(clock) {}

  // Scripted caller input: the bytes arrive at the given time.
  void TypeAt(Millis at, std::string_view bytes);
  // Carrier triggers.
  void StartWithoutCarrier() { carrier_ = false; }
  void DropCarrierAt(Millis at) { dropAt_ = at; }
  void DropCarrierAfterBytes(std::size_t count) { dropAfterBytes_ = count; }
  void DropCarrierWhenSent(std::string text) { dropWhenSent_ = std::move(text); }
  // The carrier goes with the given write (counted from 1).
  void DropCarrierAtWrite(int write) { dropAtWrite_ = write; }
  // Like a modem's DCD: a drop at a time wakes no wait; only a look at the modem lines (one a
  // second while the door waits) or a read of the status finds it.
  void CarrierSeenOnlyByLooks() { lookPeriod_ = Millis{1'000}; }
  // The carrier is gone from the given read of the modem status on (counted from 1).
  void DropCarrierAtStatusRead(int read) { dropAtStatusRead_ = read; }
  // The caller is on a connection the board handed over, not on a modem: no modem lines.
  void WithoutModem() { modem_ = false; }
  // Failures.
  void FailOpenWith(int errorNumber) { openFailure_ = errorNumber; }
  void FailWritesWith(int errorNumber) { writeFailure_ = errorNumber; }

  // Everything the door wrote to the line.
  const std::string& Received() const { return received_; }
  // How much of Received() had been written when the carrier went (all of it while it is up).
  std::size_t BytesBeforeDrop() const { return bytesBeforeDrop_.value_or(received_.size()); }
  const std::vector<std::string>& OpenedWith() const { return openedWith_; }
  int WriteCount() const { return writes_; }
  // When the carrier went (simulated time), once it has.
  std::optional<Millis> DropTime() const { return dropTime_; }
  int CloseCount() const { return closeCount_; }
  std::uint8_t ControlByte() const { return control_; }
  bool Carrier();

  // For the fake wait: input due now, and the time of the next scripted event.
  bool HasDueInput() const;
  // The next scripted carrier drop, and the next input when withInput is set.
  std::optional<Millis> NextEventTime(bool withInput = true) const;

  void Open(const std::string& deviceText) override;
  // Recorded in OpenedWith() as "socket:N"; from then on there are no modem lines.
  void OpenSocket(int descriptor) override;
  bool IsOpen() const override { return open_; }
  void Write(std::string_view bytes) override;
  // All the input that is due.
  void Read(std::string& into) override;
  void Close() override;
  bool Closed() const override;
  std::optional<Millis> CarrierLookPeriod() const override;
  void LookAtCarrier() override;
  Modem* ModemLines() override { return modem_ ? this : nullptr; }
  // A read of the modem status: the carrier as it is now.
  bool CarrierDetect() override;
  void RaiseDtr() override { control_ |= kDataTerminalReady; }

 private:
  void DropCarrier();

  const Clock& clock_;
  std::deque<std::pair<Millis, char>> input_;  // in time order
  std::string received_;
  std::vector<std::string> openedWith_;
  bool open_ = false;
  bool carrier_ = true;
  std::optional<Millis> dropAt_;
  std::optional<std::size_t> dropAfterBytes_;
  std::optional<std::string> dropWhenSent_;
  std::optional<int> dropAtStatusRead_;
  int statusReads_ = 0;
  std::optional<int> dropAtWrite_;
  int writes_ = 0;
  std::optional<Millis> lookPeriod_;
  std::optional<Millis> dropTime_;
  std::optional<std::size_t> bytesBeforeDrop_;
  std::optional<int> openFailure_;
  std::optional<int> writeFailure_;
  bool modem_ = true;
  std::uint8_t control_ = 0;
  int closeCount_ = 0;
};

}  // namespace quarrigan
