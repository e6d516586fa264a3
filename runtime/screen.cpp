// The sysop's console model: cells, cursor with deferred wrap, scroll region, colour.
#include "runtime/screen.h"

#include <algorithm>

#include "runtime/text.h"

namespace quarrigan {
namespace {

// Turns written bytes into cells of the grid: Write sends each byte to a new row, a step left or
// PutCharacter, and a row that ends on the region's bottom scrolls the region. The cursor and the
// pending wrap together decide where the next character lands, so code that repositions the cursor
// clears the wrap as well. Cell changes also bump the versions of their rows, while the private
// helpers leave version_ to their callers.
constexpr char kNewRowCr = 13;
constexpr char kNewRowLf = 10;
constexpr char kOneLeft = 29;
constexpr char kBellCode = 7;
constexpr int kFieldWidth = 5;

int ClampRow(int row) { return std::clamp(row, 1, Screen::kRows); }
int ClampColumn(int column) { return std::clamp(column, 1, Screen::kColumns); }

}  // namespace

Screen::Screen() = default;

void Screen::SetColor(int foreground) {
  // The mask keeps the background bits: 0x1F with foreground 12 becomes 0x1C.
  attribute_ = static_cast<std::uint8_t>((attribute_ & 0x70) | (foreground & 0x0F));
  ++version_;
}

void Screen::SetColor(int foreground, int background) {
  attribute_ = MakeAttribute(foreground, background);
  ++version_;
}

void Screen::Write(std::string_view text) {
  for (char character : text) {
    switch (character) {
      case kNewRowCr:
      case kNewRowLf:
        // Either code starts a row by itself, so a CR LF pair moves down two rows.
        NewRow();
        break;
      case kOneLeft:
        // With the wrap pending the cursor stands just past column 80, so one column left is
        // column 80 itself: the backspace erase sequence then blanks the right cell.
        if (pendingWrap_) {
          pendingWrap_ = false;
        } else if (column_ > 1) {
          --column_;
        }
        break;
      case kBellCode:
        break;
      default:
        PutCharacter(character);
        break;
    }
  }
  ++version_;
}

void Screen::WriteLine(std::string_view text) {
  Write(text);
  NewRow();
  ++version_;
}

void Screen::WriteField5(std::string_view text) { Write(LeftAligned(text, kFieldWidth)); }

void Screen::SetScrollRegion(int top, int bottom) {
  top = ClampRow(top);
  bottom = ClampRow(bottom);
  // Bounds are clamped before the swap: 30 and 5 become 25 and 5, then rows 5 to 25.
  if (top > bottom) std::swap(top, bottom);
  regionTop_ = top;
  regionBottom_ = bottom;
  if (row_ < top || row_ > bottom) {
    row_ = top;
    column_ = 1;
    pendingWrap_ = false;
  }
  ++version_;
}

void Screen::ClearRegion() {
  const Cell blank{' ', attribute_};
  std::fill(cells_.begin() + (regionTop_ - 1) * kColumns, cells_.begin() + regionBottom_ * kColumns,
            blank);
  TouchRows(regionTop_, regionBottom_);
  row_ = regionTop_;
  column_ = 1;
  pendingWrap_ = false;
  ++version_;
}

void Screen::MoveCursor(std::optional<int> row, std::optional<int> column,
                        std::optional<bool> visible) {
  // Naming a row or column drops the pending wrap even if the cursor stays put; changing
  // visibility alone keeps it.
  if (row || column) pendingWrap_ = false;
  if (row) row_ = ClampRow(*row);
  if (column) column_ = ClampColumn(*column);
  if (visible) cursorVisible_ = *visible;
  ++version_;
}

int Screen::CursorColumn() const { return column_; }

void Screen::PutCell(int row, int column, Cell cell) {
  CellAt(row, column) = cell;
  ++version_;
}

std::uint8_t Screen::AttributeAt(int row, int column) const { return At(row, column).attribute; }

const Cell& Screen::At(int row, int column) const {
  return cells_[(ClampRow(row) - 1) * kColumns + (ClampColumn(column) - 1)];
}

std::span<const Cell, Screen::kColumns> Screen::Row(int row) const {
  // The span views cells_ directly, so later writes show through it and it must not outlive the
  // screen.
  return std::span<const Cell, kColumns>(cells_.data() + (ClampRow(row) - 1) * kColumns, kColumns);
}

std::string Screen::RowText(int row) const {
  std::string text;
  text.reserve(kColumns);
  for (int column = 1; column <= kColumns; ++column) text += At(row, column).character;
  return text;
}

std::string Screen::TrimmedRowText(int row) const {
  std::string text = RowText(row);
  // For an all-blank row the search returns npos, and adding 1 wraps to 0, so the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

void Screen::NewRow() {
  pendingWrap_ = false;
  column_ = 1;
  // On the region's bottom row the cursor stays and the text moves up instead; while rows are
  // held, the text stays too.
  if (row_ == regionBottom_) {
    if (!holdRows_) ScrollRegionUp();
  } else if (row_ < kRows) {
    // Above the bottom, or below the region (the status rows): move down without scrolling.
    ++row_;
  }
}

void Screen::PutCharacter(char character) {
  // Column 80 of the held row is already filled, so the character is dropped and the wrap stays
  // pending.
  if (pendingWrap_ && holdRows_) return;
  if (pendingWrap_) NewRow();
  CellAt(row_, column_) = Cell{character, attribute_};
  if (column_ < kColumns) {
    ++column_;
  } else {
    pendingWrap_ = true;
  }
}

void Screen::ScrollRegionUp() {
  const auto first = cells_.begin() + (regionTop_ - 1) * kColumns;
  const auto end = cells_.begin() + regionBottom_ * kColumns;
  // The target starts before the source, so a forward copy handles the overlap. A region of one
  // row copies nothing and is just blanked.
  std::copy(first + kColumns, end, first);
  std::fill(end - kColumns, end, Cell{' ', attribute_});
  TouchRows(regionTop_, regionBottom_);
}

Cell& Screen::CellAt(int row, int column) {
  row = ClampRow(row);
  TouchRows(row, row);
  return cells_[(row - 1) * kColumns + (ClampColumn(column) - 1)];
}

void Screen::TouchRows(int top, int bottom) {
  // Rows must already be within 1 to 25, as the index is not clamped here.
  for (int row = top; row <= bottom; ++row) ++rowVersions_[static_cast<std::size_t>(row - 1)];
}

}  // namespace quarrigan
