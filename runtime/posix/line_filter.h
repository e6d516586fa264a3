// One step between the door's bytes and the wire (telnet, UTF-8): any filter on any transport.
#pragma once

#include <string>
#include <string_view>

namespace quarrigan {

class LineFilter {
 public:
  virtual ~LineFilter() = default;
  // What the filter sends when the line opens, before any of the door's bytes.
  virtual std::string Greeting() { return {}; }
  // The door's bytes as the wire side wants them.
  virtual std::string Outgoing(std::string_view bytes) = 0;
  // Appends to `data` what the received bytes mean to the door, and to `replies` what must go
  // back to the wire at once (answers to the far end's requests).
  virtual void Incoming(std::string_view received, std::string& data, std::string& replies) = 0;
};

}  // namespace quarrigan
