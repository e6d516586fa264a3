// Framing and the screen-change encoding of the console messages.
#include "console/console_wire.h"

#include <algorithm>

namespace quarrigan {

namespace {

constexpr int kCellCount = Screen::kRows * Screen::kColumns;

// High byte first, the order TwoBytesAt reads back. Only the low 16 bits survive, so callers must
// stay at or below 65535: payloads are cut to that, and cell indexes and counts end at 2000.
void AppendTwoBytes(std::string& out, std::size_t value) {
  out += static_cast<char>((value >> 8) & 0xFF);
  out += static_cast<char>(value & 0xFF);
}

// Each byte goes through unsigned char, since a plain char of 0x80 or more could be negative and
// spoil the sum: 0x07 0xD0 gives 2000. The caller makes sure that at + 1 is inside the text.
std::size_t TwoBytesAt(std::string_view text, std::size_t at) {
  return (static_cast<std::size_t>(static_cast<unsigned char>(text[at])) << 8) |
         static_cast<unsigned char>(text[at + 1]);
}

}  // namespace

std::string EncodeFrame(char kind, std::string_view payload) {
  // Cut before the length is written, so that the header always counts exactly the bytes that
  // follow.
  payload = payload.substr(0, wire::kMaxPayload);
  std::string frame;
  frame.reserve(wire::kHeaderSize + payload.size());
  frame += kind;
  AppendTwoBytes(frame, payload.size());
  frame.append(payload);
  return frame;
}

std::string EncodeVersion() {
  return EncodeFrame(wire::kVersion, std::string(1, static_cast<char>(wire::kWireVersion)));
}

// Gives one frame a call and leaves an incomplete one in the buffer for a later Add. One Add may
// bring several frames, so callers repeat until nothing comes back.
std::optional<Frame> FrameReader::Next() {
  if (buffer_.size() < wire::kHeaderSize) return std::nullopt;
  const std::size_t length = TwoBytesAt(buffer_, 1);
  if (buffer_.size() < wire::kHeaderSize + length) return std::nullopt;
  Frame frame{buffer_[0], buffer_.substr(wire::kHeaderSize, length)};
  buffer_.erase(0, wire::kHeaderSize + length);
  return frame;
}

// Payload: cursor row, column and visibility (one byte each), then runs of changed cells,
// each a two-byte start index, a two-byte count and that many character-attribute pairs.
std::string EncodeScreenChanges(const Screen& screen, ScreenCopy& copy) {
  std::string runs;
  int index = 0;
  while (index < kCellCount) {
    // A row left alone since the last frame holds no change.
    const int row = index / Screen::kColumns;
    // Only asked at the first column, because a run may have ended in the middle of a row. Row
    // versions count from 0 in the copy and from 1 on the screen.
    if (copy.valid && index % Screen::kColumns == 0 &&
        copy.rowVersions[static_cast<std::size_t>(row)] == screen.RowVersion(row + 1)) {
      index += Screen::kColumns;
      continue;
    }
    // With no valid copy every cell counts as changed, so the first payload is a single run of
    // 2000 cells: 3 + 4 + 4000 bytes, well within a frame.
    const auto changed = [&](int i) {
      const Cell& cell = screen.At(i / Screen::kColumns + 1, i % Screen::kColumns + 1);
      return !copy.valid || !(copy.cells[i] == cell);
    };
    if (!changed(index)) {
      ++index;
      continue;
    }
    // A run may go on past the end of a row, as indexes count through the whole screen.
    int end = index + 1;
    while (end < kCellCount && changed(end)) ++end;
    AppendTwoBytes(runs, static_cast<std::size_t>(index));
    AppendTwoBytes(runs, static_cast<std::size_t>(end - index));
    for (int i = index; i < end; ++i) {
      const Cell& cell = screen.At(i / Screen::kColumns + 1, i % Screen::kColumns + 1);
      runs += cell.character;
      runs += static_cast<char>(cell.attribute);
      copy.cells[i] = cell;
    }
    index = end;
  }
  // Taken even when no cell differed, so that a row rewritten with the same content is skipped
  // next time.
  for (int row = 0; row < Screen::kRows; ++row) {
    copy.rowVersions[static_cast<std::size_t>(row)] = screen.RowVersion(row + 1);
  }
  // Worked out before valid is set, so that a first encoding always sends the cursor.
  const bool cursorMoved = !copy.valid || copy.cursorRow != screen.CursorRow() ||
                           copy.cursorColumn != screen.CursorColumn() ||
                           copy.cursorVisible != screen.CursorVisible();
  copy.valid = true;
  if (runs.empty() && !cursorMoved) return "";
  copy.cursorRow = screen.CursorRow();
  copy.cursorColumn = screen.CursorColumn();
  copy.cursorVisible = screen.CursorVisible();
  std::string payload;
  payload += static_cast<char>(copy.cursorRow);
  payload += static_cast<char>(copy.cursorColumn);
  payload += static_cast<char>(copy.cursorVisible ? 1 : 0);
  return payload + runs;
}

// The cursor is moved only once every run has been applied, so a refused payload leaves it where
// it was.
bool ApplyScreenChanges(std::string_view payload, Screen& mirror) {
  if (payload.size() < 3) return false;
  std::size_t at = 3;
  while (at < payload.size()) {
    if (payload.size() - at < 4) return false;
    const std::size_t start = TwoBytesAt(payload, at);
    const std::size_t count = TwoBytesAt(payload, at + 2);
    at += 4;
    // Checked before any cell of the run is touched: start 1999 with count 1 is the last that
    // fits, 2000 with 1 is refused.
    if (start + count > static_cast<std::size_t>(kCellCount) || payload.size() - at < 2 * count)
      return false;
    for (std::size_t i = start; i < start + count; ++i, at += 2) {
      const int row = static_cast<int>(i) / Screen::kColumns + 1;
      const int column = static_cast<int>(i) % Screen::kColumns + 1;
      mirror.PutCell(row, column, Cell{payload[at], static_cast<std::uint8_t>(payload[at + 1])});
    }
  }
  // Read as unsigned, then clamped, so an odd cursor position is pulled onto the screen rather
  // than refused.
  const int row = static_cast<unsigned char>(payload[0]);
  const int column = static_cast<unsigned char>(payload[1]);
  mirror.MoveCursor(std::clamp(row, 1, static_cast<int>(Screen::kRows)),
                    std::clamp(column, 1, static_cast<int>(Screen::kColumns)), payload[2] != 0);
  return true;
}

std::string EncodeSummary(const VisitSummary& summary) {
  std::string payload;
  bool first = true;
  for (const std::string* field : {&summary.node, &summary.caller, &summary.minutesLeft,
                                   &summary.doing, &summary.since, &summary.watchers}) {
    if (!first) payload += '\t';
    first = false;
    // A tab inside a field would shift all later fields, so it becomes a space, in a copy that
    // leaves the summary alone.
    std::string clean = *field;
    std::replace(clean.begin(), clean.end(), '\t', ' ');
    payload += clean;
  }
  return payload;
}

VisitSummary DecodeSummary(std::string_view payload) {
  VisitSummary summary;
  // The same order as in EncodeSummary; the fields carry no names on the wire.
  std::string* fields[] = {&summary.node,  &summary.caller, &summary.minutesLeft,
                           &summary.doing, &summary.since,  &summary.watchers};
  std::size_t field = 0;
  for (char c : payload) {
    if (c == '\t') {
      // Tabs past the sixth field end the reading; fields that never came stay empty.
      if (++field == std::size(fields)) break;
    } else {
      *fields[field] += c;
    }
  }
  return summary;
}

}  // namespace quarrigan
