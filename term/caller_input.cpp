// The door's one buffer of the caller's received bytes.
#include "term/caller_input.h"

namespace quarrigan {

bool CallerInput::Waiting(Connection& line) {
  if (position_ < bytes_.size()) return true;
  bytes_.clear();
  position_ = 0;
  line.Read(bytes_);
  return !bytes_.empty();
}

char CallerInput::Take() { return position_ < bytes_.size() ? bytes_[position_++] : '\0'; }

}  // namespace quarrigan
