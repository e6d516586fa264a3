// What the caller has sent and the door has not yet taken. The line is read again only once
// all of its last read has been taken, so that one look's bound holds however fast the caller
// types.
#pragma once

#include <cstddef>
#include <string>

#include "runtime/connection.h"

namespace quarrigan {

class CallerInput {
 public:
  // A byte waits: one left from the last read, else one that a new read of the line brings.
  bool Waiting(Connection& line);
  // The next byte; only after Waiting() said that one waits.
  char Take();

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

}  // namespace quarrigan
