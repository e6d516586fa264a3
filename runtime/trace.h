// A trace for setting a door up on a board: one line per decision the sysop cannot see on the
// screen (what the drop file said, which connection and filters, the telnet options, the
// carrier, the lock waits, the ending). Off unless the sysop asks for it, and then cheap: a
// caller asks On() before it builds a line.
#pragma once

#include <string_view>

namespace quarrigan {

class Trace {
 public:
  virtual ~Trace() = default;
  virtual bool On() const { return false; }
  // One line, `topic` first ("drop file", "connection", "telnet", "carrier", "lock",
  // "ending"); the trace adds the time.
  virtual void Line(std::string_view /*topic*/, std::string_view /*text*/) {}
};

// The trace that writes nothing, for every door not asked to trace.
inline Trace& NoTrace() {
  static Trace none;
  return none;
}

}  // namespace quarrigan
