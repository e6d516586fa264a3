// The ports file.
#include "runtime/board_ports.h"

#include <algorithm>
#include <charconv>

namespace quarrigan {

namespace {

// Turns the text of the ports file into board records and back, and finds a board by port or by
// tag. ParseBoardPorts keeps a line when its tag passes ValidBoardTag and its port is 1 to 65535;
// BoardPortsText writes records in the form the parser reads. Tag comparison goes through
// SameBoardTag, which folds ASCII letters here, so the locale plays no part.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool ValidBoardTag(std::string_view tag) {
  if (tag.empty() || tag.size() > kBoardTagLimit) return false;
  return std::all_of(tag.begin(), tag.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
}

bool SameBoardTag(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

std::vector<BoardPort> ParseBoardPorts(std::string_view text) {
  std::vector<BoardPort> boards;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    // A last line may lack its newline: end is then text.size(), and the min keeps end + 1 from
    // passing the end of the view.
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) continue;
    const std::string_view tag = line.substr(0, blank);
    const std::string_view digits = line.substr(blank + 1);
    int port = 0;
    const auto [at, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // from_chars stops at the first non-digit without an error: "12y" gives 12, and the comparison
    // of at with the end refuses it.
    if (!ValidBoardTag(tag) || error != std::errc{} || at != digits.data() + digits.size() ||
        port < 1 || port > 65535) {
      continue;
    }
    boards.push_back(BoardPort{std::string(tag), port});
  }
  return boards;
}

std::string BoardPortsText(const std::vector<BoardPort>& boards) {
  std::string text;
  for (const BoardPort& board : boards) text += board.tag + " " + std::to_string(board.port) + "\n";
  return text;
}

std::optional<BoardPort> BoardOfPort(const std::vector<BoardPort>& boards, int port) {
  for (const BoardPort& board : boards) {
    if (board.port == port) return board;
  }
  return std::nullopt;
}

std::optional<BoardPort> BoardOfTag(const std::vector<BoardPort>& boards, std::string_view tag) {
  for (const BoardPort& board : boards) {
    if (SameBoardTag(board.tag, tag)) return board;
  }
  return std::nullopt;
}

int NextBoardPort(const std::vector<BoardPort>& boards) {
  int next = kFirstBoardPort;
  // Ports 5130 and 5132 give 5133; the gap at 5131 is not refilled.
  for (const BoardPort& board : boards) next = std::max(next, board.port + 1);
  return next;
}

}  // namespace quarrigan
