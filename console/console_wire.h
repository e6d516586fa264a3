// The messages between a running visit and a sysop's console program on its socket: framed
// records of a kind byte, a two-byte length and a payload; screen changes as cells.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/screen.h"

namespace quarrigan {

namespace wire {
// From the console program to the visit.
inline constexpr char kHello = 'H';  // payload: kModeWatch or kModeAsk
inline constexpr char kKey = 'K';    // payload: one key as the door's key codes
inline constexpr char kModeWatch = 'w';
inline constexpr char kModeAsk = 'q';
// From the visit to the console program. kVersion comes first, before any other answer.
inline constexpr char kVersion = 'V';  // payload: one byte, kWireVersion
inline constexpr char kRefused = 'N';  // payload: why the visit takes no connection from it
inline constexpr char kScreen = 'S';   // cursor, then the cells that changed
inline constexpr char kRole = 'R';     // payload: kRoleKeys or kRoleWatchOnly, then the node name
inline constexpr char kAbout = 'A';    // payload: the visit's summary, fields split by tabs
inline constexpr char kEnded = 'E';    // payload: how the visit ended
inline constexpr char kRoleKeys = 'k';
inline constexpr char kRoleWatchOnly = 'o';

// Running visits keep the program they were started with while the console program may be a
// newer one, so the visit says which wire it speaks. A visit of the first wire said nothing and
// counts as 1; a console program of that wire skips the version, as any kind it does not know.
inline constexpr int kWireVersion = 2;

inline constexpr std::size_t kHeaderSize = 3;
inline constexpr std::size_t kMaxPayload = 0xFFFF;
}  // namespace wire

struct Frame {
  char kind = 0;
  std::string payload;
};

// A payload longer than the limit is cut, so that the frame stays well formed.
std::string EncodeFrame(char kind, std::string_view payload);

// The visit's first frame on every connection.
std::string EncodeVersion();

// Collects received bytes and gives back whole frames.
class FrameReader {
 public:
  void Add(std::string_view bytes) { buffer_.append(bytes); }
  std::optional<Frame> Next();
  // Bytes of a frame not yet complete.
  std::size_t Held() const { return buffer_.size(); }

 private:
  std::string buffer_;
};

// What a peer has been sent of a screen, so that only the changes go next time.
struct ScreenCopy {
  std::array<Cell, Screen::kRows * Screen::kColumns> cells{};
  bool valid = false;  // nothing sent yet: every cell goes
  int cursorRow = 0;
  int cursorColumn = 0;
  bool cursorVisible = true;
  // The row versions of the one screen that the copy follows, as last sent.
  std::array<std::uint64_t, Screen::kRows> rowVersions{};
};

// The payload of a screen frame bringing the copy up to the screen (and the copy with it), or
// empty when nothing changed.
std::string EncodeScreenChanges(const Screen& screen, ScreenCopy& copy);

// Applies a screen frame's payload to a mirror; false when the payload is malformed (the
// cells before the fault are applied).
bool ApplyScreenChanges(std::string_view payload, Screen& mirror);

// The visit's summary for a listing of the running visits.
struct VisitSummary {
  std::string node;
  std::string caller;
  std::string minutesLeft;
  std::string doing;
  std::string since;
  std::string watchers;  // how many console programs watch it
};

std::string EncodeSummary(const VisitSummary& summary);
VisitSummary DecodeSummary(std::string_view payload);

}  // namespace quarrigan
