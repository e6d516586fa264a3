// The caller's details from rlogin's start-up.
#include "door/rlogin_caller.h"

#include <array>

#include "runtime/board_ports.h"
#include "runtime/text.h"

namespace quarrigan {

namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Terminal types that are known to take ANSI colour; anything else is shown plain.
bool ColourTerminal(const std::string& type) {
  static constexpr std::array<std::string_view, 4> kPrefixes = {"ansi", "xterm", "vt1", "screen"};
  for (std::string_view prefix : kPrefixes) {
    if (type.rfind(prefix, 0) == 0) return true;
  }
  return type == "syncterm" || type == "linux";
}

std::string DigitsOnly(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return "";
  }
  return std::string(text);
}

RloginCaller Refused(std::string reason) {
  RloginCaller caller;
  caller.refusal = std::move(reason);
  return caller;
}

}  // namespace

RloginCaller RloginCallerOf(const RloginStartup& startup, std::string_view boardTag, int minutes) {
  // DoorParty's connectors send a password as the client user: it is only the name when the
  // server user names nobody, and it is never shown, logged or kept otherwise.
  std::string name = startup.clientUser;
  const std::string& server = startup.serverUser;
  if (!server.empty() && server.front() == '[') {
    const std::size_t close = server.find(']');
    if (close == std::string::npos) return Refused("no ']' after the board's tag");
    const std::string tag = server.substr(1, close - 1);
    if (!SameBoardTag(tag, boardTag)) {
      return Refused("board tag [" + CleanCallerName(tag) + "] is not this port's [" +
                     std::string(boardTag) + "]");
    }
    // "[TAG]" alone is how a board's gateway that sends its caller's alias as the client user
    // names the board.
    if (close + 1 < server.size()) name = server.substr(close + 1);
  }
  name = TrimBlanks(CleanCallerName(name));
  if (name.empty()) return Refused("no caller name");
  if (name.size() > kRloginNameLimit) {
    return Refused("the caller name is longer than " + std::to_string(kRloginNameLimit) +
                   " characters");
  }

  RloginCaller caller;
  caller.accepted = true;
  CallerInfo& info = caller.info;
  info.path = "rlogin start-up";
  info.name = name;
  const std::size_t slash = startup.terminal.find('/');
  const std::string type = Lower(startup.terminal.substr(0, slash));
  info.displayMode = ColourTerminal(type) ? "COLOR" : "MONO";
  if (slash != std::string::npos)
    info.connectionSpeed = DigitsOnly(startup.terminal.substr(slash + 1));
  info.dataBits = "8";
  info.minutesLeft = std::to_string(minutes);
  return caller;
}

}  // namespace quarrigan
