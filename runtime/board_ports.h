// A door game server's boards: each board's tag and the loopback port its callers come in on,
// one "TAG PORT" line each in the server folder's ports file, so that a board's port stays the
// same and a connection's board is known by the port it came on.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrigan {

inline constexpr const char* kBoardPortsName = "ports";
inline constexpr int kFirstBoardPort = 5130;

// A board's tag: letters, digits, '-' and '_', at most this long; also its folder's name.
inline constexpr std::size_t kBoardTagLimit = 16;
bool ValidBoardTag(std::string_view tag);
// Tags are the same board whatever the case of their letters.
bool SameBoardTag(std::string_view a, std::string_view b);

struct BoardPort {
  std::string tag;
  int port = 0;
};

// Lines that are not a valid tag and a port are skipped.
std::vector<BoardPort> ParseBoardPorts(std::string_view text);
std::string BoardPortsText(const std::vector<BoardPort>& boards);

std::optional<BoardPort> BoardOfPort(const std::vector<BoardPort>& boards, int port);
std::optional<BoardPort> BoardOfTag(const std::vector<BoardPort>& boards, std::string_view tag);
// The port a new board gets: one past the highest given, the first port when there is none.
int NextBoardPort(const std::vector<BoardPort>& boards);

}  // namespace quarrigan
