// The caller's end of the line in tests.
#include "testing/fake_line.h"

#include <algorithm>

#include "runtime/endings.h"

namespace quarrigan {

void FakeLine::TypeAt(Millis at, std::string_view bytes) {
  // Input due at the same time stays in the order it was scripted, because the new bytes go behind
  // equal times.
  auto later = std::upper_bound(input_.begin(), input_.end(), at,
                                [](Millis when, const auto& entry) { return when < entry.first; });
  // Inserting into a deque invalidates its iterators, so the position is taken afresh from each
  // insert. Stepping past the new byte keeps "ab" from arriving as "ba".
  for (char c : bytes) later = std::next(input_.insert(later, {at, c}));
}

void FakeLine::Open(const std::string& deviceText) {
  // Recorded before the failure check, so an attempt that fails still shows in OpenedWith().
  openedWith_.push_back(deviceText);
  if (openFailure_)
    throw RuntimeFailure{*openFailure_, "caller line: open: failed as the test asked"};
  open_ = true;
}

void FakeLine::OpenSocket(int descriptor) {
  openedWith_.push_back("socket:" + std::to_string(descriptor));
  if (openFailure_)
    throw RuntimeFailure{*openFailure_, "caller line: open: failed as the test asked"};
  open_ = true;
  modem_ = false;
}

void FakeLine::Write(std::string_view bytes) {
  // A failing write throws before anything is recorded: neither Received() nor WriteCount()
  // changes.
  if (writeFailure_)
    throw RuntimeFailure{*writeFailure_, "caller line: write: failed as the test asked"};
  received_.append(bytes);
  ++writes_;
  // Bytes written after the drop are still recorded, but no trigger runs again, so the drop time
  // and BytesBeforeDrop() keep their first values.
  if (!carrier_) return;
  if (dropAtWrite_ && writes_ >= *dropAtWrite_) DropCarrier();
  // The whole write is already counted here. With a trigger at 10 bytes and two writes of 8, the
  // carrier goes at 16, not at 10.
  if (dropAfterBytes_ && received_.size() >= *dropAfterBytes_) DropCarrier();
  // The search covers everything received so far, so a text split over several writes is found
  // too.
  if (dropWhenSent_ && received_.find(*dropWhenSent_) != std::string::npos) DropCarrier();
}

void FakeLine::Read(std::string& into) {
  while (!input_.empty() && input_.front().first <= clock_.Now()) {
    into += input_.front().second;
    input_.pop_front();
  }
}

bool FakeLine::Carrier() {
  // A scheduled drop takes effect only when somebody asks, so dropTime_ is the moment of that
  // look, which may be later than dropAt_.
  if (carrier_ && dropAt_ && clock_.Now() >= *dropAt_) DropCarrier();
  return carrier_;
}

bool FakeLine::CarrierDetect() {
  // Counted even when the carrier is already gone, so the trigger's number refers to all status
  // reads.
  ++statusReads_;
  if (carrier_ && dropAtStatusRead_ && statusReads_ >= *dropAtStatusRead_) DropCarrier();
  return Carrier();
}

bool FakeLine::Closed() const {
  if (!open_) return false;
  // With a look period, a drop that is due stays hidden here until LookAtCarrier() or a status
  // read has carried it out.
  if (lookPeriod_) return !carrier_;
  return !carrier_ || (dropAt_ && clock_.Now() >= *dropAt_);
}

std::optional<Millis> FakeLine::CarrierLookPeriod() const {
  if (!open_ || !carrier_) return std::nullopt;
  return lookPeriod_;
}

void FakeLine::LookAtCarrier() {
  if (open_) Carrier();
}

void FakeLine::Close() {
  open_ = false;
  ++closeCount_;
}

bool FakeLine::HasDueInput() const {
  return !input_.empty() && input_.front().first <= clock_.Now();
}

std::optional<Millis> FakeLine::NextEventTime(bool withInput) const {
  std::optional<Millis> next;
  if (withInput && !input_.empty()) next = input_.front().first;
  // A drop that only looks can find is left out, or a wait would wake exactly at it.
  if (carrier_ && dropAt_ && !lookPeriod_ && (!next || *dropAt_ < *next)) next = dropAt_;
  return next;
}

// One write can meet several triggers and come here more than once; clock and byte count are the
// same each time, so the result does not change.
void FakeLine::DropCarrier() {
  carrier_ = false;
  dropTime_ = clock_.Now();
  bytesBeforeDrop_ = received_.size();
}

}  // namespace quarrigan
