// The sysop's console: an 80x25 model of CP437 cells with a cursor, a scroll region and a
// current colour. Rendering it to a real terminal is a separate layer.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quarrigan {

// PC text attribute: foreground in the low nibble, background in bits 4 to 6.
inline constexpr std::uint8_t MakeAttribute(int foreground, int background) {
  return static_cast<std::uint8_t>((foreground & 0x0F) | ((background & 0x07) << 4));
}

struct Cell {
  char character = ' ';
  std::uint8_t attribute = MakeAttribute(7, 0);
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  Screen();

  // Foreground 0..15; without a background the background stays.
  void SetColor(int foreground);
  void SetColor(int foreground, int background);

  // Writes at the cursor. Code 13 (and 10) start a new row, code 29 moves one column left,
  // code 7 writes nothing; a write past column 80 wraps, a new row past the region scrolls it.
  void Write(std::string_view text);
  // Write, then end the line.
  void WriteLine(std::string_view text);
  // Writes the text in a field of exactly 5 columns: cut, or padded on the right with blanks.
  void WriteField5(std::string_view text);

  // While held, nothing written moves the screen: characters past column 80 are dropped and
  // a line end on the region's bottom row stays on that row. The status rows are drawn so.
  void HoldRows(bool hold) { holdRows_ = hold; }

  // Rows counted from 1. The cursor moves to the region's top when it falls outside.
  void SetScrollRegion(int top, int bottom);
  int RegionTop() const { return regionTop_; }
  int RegionBottom() const { return regionBottom_; }
  // Blanks the scroll region in the current colour; the cursor goes to its top left.
  void ClearRegion();

  // Omitted coordinates keep their value.
  void MoveCursor(std::optional<int> row, std::optional<int> column,
                  std::optional<bool> visible = std::nullopt);
  int CursorRow() const { return row_; }
  int CursorColumn() const;
  bool CursorVisible() const { return cursorVisible_; }

  // Sets one cell as given, for a mirror of a screen drawn elsewhere; the cursor stays.
  void PutCell(int row, int column, Cell cell);

  std::uint8_t AttributeAt(int row, int column) const;
  const Cell& At(int row, int column) const;
  // The 80 cells of a row, for a caller that compares whole rows.
  std::span<const Cell, kColumns> Row(int row) const;
  // The 80 characters of a row.
  std::string RowText(int row) const;
  // The row without its trailing blanks.
  std::string TrimmedRowText(int row) const;

  // Bumped on every change, so that a renderer can tell whether to look.
  std::uint64_t Version() const { return version_; }
  // Bumped whenever a cell of the row may have changed, so that a renderer looks only at the
  // rows that did.
  std::uint64_t RowVersion(int row) const {
    return rowVersions_[static_cast<std::size_t>(std::clamp(row, 1, kRows) - 1)];
  }

 private:
  void NewRow();
  void PutCharacter(char character);
  void ScrollRegionUp();
  Cell& CellAt(int row, int column);
  void TouchRows(int top, int bottom);

  std::array<Cell, kRows * kColumns> cells_{};
  int row_ = 1;
  int column_ = 1;
  bool pendingWrap_ = false;  // column 80 was just written; the next character wraps first
  bool cursorVisible_ = true;
  bool holdRows_ = false;
  int regionTop_ = 1;
  int regionBottom_ = kRows;
  std::uint8_t attribute_ = MakeAttribute(7, 0);
  std::uint64_t version_ = 0;
  std::array<std::uint64_t, kRows> rowVersions_{};
};

}  // namespace quarrigan
