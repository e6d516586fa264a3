// A door game server's call around the visit: before the door starts, the connection taken off
// the standard streams, the board known by its port (or --board), the rlogin start-up read and
// the board's folder entered; after it, the league rewritten.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/node_claim.h"
#include "runtime/command_line.h"
#include "visit/caller_info.h"

namespace quarrigan {

struct RloginVisit {
  int connection = -1;
  std::string serverFolder;  // absolute, since the visit runs in the board's folder
  std::string board;
  CallerInfo caller;
  std::unique_ptr<NodeClaim> node;
};

// An exit status when the visit is refused; nothing when the door is to play it. Sets the
// options' socket to the connection.
std::optional<int> StartRloginVisit(LaunchOptions& options, RloginVisit& visit);

// The boards' folders under the server's folder, as they are now.
std::vector<std::string> BoardTags(const std::string& serverFolder);

// After a visit that loaded its board's scores: the league from every board's table.
void WriteLeagueAfterVisit(const RloginVisit& visit);

}  // namespace quarrigan
