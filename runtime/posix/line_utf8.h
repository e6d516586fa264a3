// UTF-8 on the caller's line, for a terminal that does not show code page 437 itself.
#pragma once

#include <string>
#include <string_view>

#include "runtime/posix/line_filter.h"

namespace quarrigan {

// Codes 128 to 255 become their glyphs in UTF-8; codes below 128 stay as they are, since
// those are ASCII and the control codes that the terminal acts on.
std::string Cp437ToUtf8Line(std::string_view text);

// Turns the UTF-8 that a terminal sends back into CP437 bytes: ASCII as it is, a character
// that the code page has among codes 128 to 255 as that code, anything else dropped. A
// sequence split between two calls is finished by the next one.
class Utf8LineDecoder {
 public:
  void Receive(std::string_view received, std::string& data);

 private:
  std::string pending_;  // a sequence started but not finished
};

// The caller's terminal shows UTF-8: both of the above as one filter of the line.
class Utf8LineFilter : public LineFilter {
 public:
  std::string Outgoing(std::string_view bytes) override { return Cp437ToUtf8Line(bytes); }
  void Incoming(std::string_view received, std::string& data, std::string&) override {
    decoder_.Receive(received, data);
  }

 private:
  Utf8LineDecoder decoder_;
};

}  // namespace quarrigan
