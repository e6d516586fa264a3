// Who a caller who came over rlogin is, from the start-up alone: the name, the board's tag, the
// terminal's colour and speed, as the door's caller details in place of a drop file.
#pragma once

#include <string>
#include <string_view>

#include "runtime/rlogin_startup.h"
#include "visit/caller_info.h"

namespace quarrigan {

// The name column of the listing and the bulletins.
inline constexpr std::size_t kRloginNameLimit = 25;

struct RloginCaller {
  bool accepted = false;
  std::string refusal;  // why not, for the caller and the log
  CallerInfo info;
};

// The server user in the form "[TAG]name" names the board and the caller; a server user
// without a tag, or the tag alone, leaves the caller known by the client user. A tag must be the
// board's own (letters in either case), since a board is known by the port it came on, not by its
// claim.
RloginCaller RloginCallerOf(const RloginStartup& startup, std::string_view boardTag, int minutes);

}  // namespace quarrigan
