// Telnet on the caller's connection: the client's commands answered or dropped, byte 255 escaped.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/posix/line_filter.h"
#include "runtime/trace.h"

namespace quarrigan {

class TelnetFilter : public LineFilter {
 public:
  // The options sent and received are traced where a trace is given.
  explicit TelnetFilter(Trace* trace = nullptr) : trace_(trace) {}

  // IAC WILL ECHO, IAC WILL SUPPRESS-GO-AHEAD, IAC DO SUPPRESS-GO-AHEAD: the client leaves the
  // echo to the door and sends each key as it is typed.
  std::string Greeting() override;

  // Appends the data bytes among `received` to `data` and the answers to the client's option
  // requests to `replies`. A command split between two calls is finished by the next one.
  // IAC IAC is the data byte 255; a NUL after CR is dropped; subnegotiations and every other
  // command are dropped. The door will ECHO and SUPPRESS-GO-AHEAD and lets the client
  // SUPPRESS-GO-AHEAD and send BINARY; everything else is refused. A request that confirms
  // the state an option is already in gets no answer, so that no two sides loop.
  void Receive(std::string_view received, std::string& data, std::string& replies);

  // Byte 255 doubled, as data must be sent.
  static std::string Escape(std::string_view bytes);

  std::string Outgoing(std::string_view bytes) override { return Escape(bytes); }
  void Incoming(std::string_view received, std::string& data, std::string& replies) override {
    Receive(received, data, replies);
  }

 private:
  enum class Parse : std::uint8_t { kData, kCommand, kOption, kSubnegotiation, kSubnegotiationIac };
  enum class Option : std::uint8_t { kOff, kOn, kAsked };

  void Negotiate(unsigned char verb, unsigned char option, std::string& replies);
  void Answer(unsigned char verb, unsigned char option, std::string& replies);

  Parse parse_ = Parse::kData;
  unsigned char verb_ = 0;
  bool afterCr_ = false;
  std::array<Option, 256> ours_{};    // what we do: WILL / WONT
  std::array<Option, 256> theirs_{};  // what the client does: DO / DONT
  Trace* trace_;
};

}  // namespace quarrigan
