// Diff-based rendering of the console model with ANSI cursor, colour and UTF-8 glyph output.
#include "runtime/posix/terminal_renderer.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

#include "runtime/cp437.h"
#include "runtime/posix/signals.h"
#include "runtime/posix/terminal_restore.h"

namespace quarrigan {
namespace {

// Rows are compared a block of cells at a time, as bytes: a cell is two bytes with no padding.
static_assert(std::has_unique_object_representations_v<Cell>);
constexpr int kCompareBlock = 8;

// The first column (from 0) where the two rows differ, or columns when they are the same.
int FirstDifference(const Cell* a, const Cell* b, int columns) {
  int c = 0;
  while (c + kCompareBlock <= columns &&
         std::memcmp(a + c, b + c, kCompareBlock * sizeof(Cell)) == 0) {
    c += kCompareBlock;
  }
  while (c < columns && a[c] == b[c]) ++c;
  return c;
}

// The last column (from 0) where they differ; they are known to differ somewhere.
int LastDifference(const Cell* a, const Cell* b, int columns) {
  int c = columns;
  while (c >= kCompareBlock && std::memcmp(a + c - kCompareBlock, b + c - kCompareBlock,
                                           kCompareBlock * sizeof(Cell)) == 0) {
    c -= kCompareBlock;
  }
  while (a[c - 1] == b[c - 1]) --c;
  return c - 1;
}

constexpr std::string_view kEnterAlternateScreen = "\x1b[?1049h\x1b[0m\x1b[2J";
constexpr std::string_view kLeaveAlternateScreen = "\x1b[0m\x1b[?25h\x1b[?1049l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kResetAndClear = "\x1b[0m\x1b[2J";
constexpr int kStatusRows = 2;
// Below this the status rows and one row of text do not fit.
constexpr int kFewestRows = kStatusRows + 1;
// A terminal that takes nothing for this long is given up on for this flush, not waited for.
constexpr int kWriteStallMillis = 2000;

// PC colour numbers (blue 1, green 2, cyan 3, red 4, ...) to ANSI ones (red 1, green 2, ...).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(std::string& out, int number) { out += std::to_string(number); }

void AppendPosition(std::string& out, int row, int column) {
  out += "\x1b[";
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, column);
  out += 'H';
}

// Bright foregrounds use 90 to 97 rather than bold, so that the glyphs keep their weight.
void AppendColour(std::string& out, std::uint8_t attribute) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  out += "\x1b[0;";
  AppendNumber(out, (foreground >= 8 ? 90 : 30) + kAnsiColour[foreground & 0x07]);
  out += ';';
  AppendNumber(out, 40 + kAnsiColour[background]);
  out += 'm';
}

bool IsTerminal(int fd) { return fd >= 0 && isatty(fd) == 1; }

}  // namespace

TerminalRenderer::TerminalRenderer(const Screen& screen, int fd) : screen_(screen), fd_(fd) {}

TerminalRenderer::~TerminalRenderer() { Finish(); }

void TerminalRenderer::Start() {
  if (active_ || !IsTerminal(fd_)) return;
  restoreSlot_ = RegisterTerminalBytes(fd_, kLeaveAlternateScreen);
  active_ = true;
  InstallResizeSignal();
  // The count is taken before the wake is drained: a resize in between is still seen by the
  // next Flush(), and none leaves the wake readable with nothing to take.
  seenResizes_ = ResizeCount();
  DrainResizeDescriptor();
  ReadTerminalSize();
  clearFirst_ = false;  // entering the alternate screen clears it
  Forget();
  // Entering and the first drawing go out in one write.
  std::string bytes(kEnterAlternateScreen);
  bytes += RenderChanges();
  renderedVersion_ = screen_.Version();
  const int failure = WriteAllBytes(fd_, bytes.data(), bytes.size(), kWriteStallMillis);
  if (failure == ETIMEDOUT) {
    Forget();  // part of it may have gone out: draw everything next time
  } else if (failure != 0) {
    Finish();
  }
}

int TerminalRenderer::ResizeDescriptor() const {
  return active_ ? quarrigan::ResizeDescriptor() : -1;
}

void TerminalRenderer::ReadTerminalSize() {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    SetTerminalSize(terminalRows_, terminalColumns_);  // size unknown: redraw as it was
    return;
  }
  SetTerminalSize(size.ws_row, size.ws_col);
}

void TerminalRenderer::SetTerminalSize(int rows, int columns) {
  terminalRows_ = rows;
  terminalColumns_ = columns;
  // What the terminal kept, cut or reflowed of the old screen is not known: start afresh,
  // also when a shrink and a grow have come back to the same size.
  Forget();
  clearFirst_ = true;
  noticeShown_ = false;
}

void TerminalRenderer::Flush() {
  if (!active_) return;
  if (ResizeCount() != seenResizes_) {
    seenResizes_ = ResizeCount();
    DrainResizeDescriptor();
    ReadTerminalSize();
  }
  const std::string bytes = ChangesSinceLastRender();
  if (bytes.empty()) return;
  const int failure = WriteAllBytes(fd_, bytes.data(), bytes.size(), kWriteStallMillis);
  if (failure == ETIMEDOUT) {
    Forget();  // part of it may have gone out: draw everything next time
  } else if (failure != 0) {
    active_ = false;  // the terminal is gone; nothing more can be shown
  }
}

void TerminalRenderer::FlushAndFinish() {
  if (!active_) return Finish();
  std::string bytes = ChangesSinceLastRender();
  bytes += kLeaveAlternateScreen;
  active_ = false;
  if (WriteAllBytes(fd_, bytes.data(), bytes.size(), kWriteStallMillis) == 0) {
    ForgetTerminalRestore(restoreSlot_);
  } else {
    RunTerminalRestore(restoreSlot_);  // the way out, once more, after a write cut short
  }
  restoreSlot_ = -1;
}

std::string TerminalRenderer::ChangesSinceLastRender() {
  if (shownValid_ && screen_.Version() == renderedVersion_) return {};
  renderedVersion_ = screen_.Version();
  return RenderChanges();
}

void TerminalRenderer::Finish() {
  active_ = false;
  RunTerminalRestore(restoreSlot_);
  restoreSlot_ = -1;
}

std::string TerminalRenderer::RenderChanges() {
  std::string out;
  if (clearFirst_) {
    out += kResetAndClear;
    shownAttribute_.reset();
    clearFirst_ = false;
  }
  if (terminalColumns_ < Screen::kColumns || terminalRows_ < kFewestRows) {
    AppendNotice(out);
    return out;
  }
  FollowCursor();
  for (int r = 1; r <= Screen::kRows; ++r) {
    std::uint64_t& shownVersion = shownRowVersions_[static_cast<std::size_t>(r - 1)];
    if (shownValid_ && shownVersion == screen_.RowVersion(r)) continue;
    const int shownRow = TerminalRow(r);
    if (shownRow == 0) continue;
    shownVersion = screen_.RowVersion(r);
    const std::span<const Cell, Screen::kColumns> row = screen_.Row(r);
    Cell* const shownRowCells = shown_.data() + (r - 1) * Screen::kColumns;
    // Only the stretch between the first and the last changed cell needs a closer look.
    int first = 1;
    int last = Screen::kColumns;
    if (shownValid_) {
      first = FirstDifference(row.data(), shownRowCells, Screen::kColumns) + 1;
      if (first > last) continue;
      last = LastDifference(row.data(), shownRowCells, Screen::kColumns) + 1;
    }
    for (int c = first; c <= last; ++c) {
      const Cell& cell = row[static_cast<std::size_t>(c - 1)];
      Cell& shown = shownRowCells[c - 1];
      if (shownValid_ && shown == cell) continue;
      // A character typed at the cursor, or erased just left of it, is drawn where the
      // cursor already stands; only a jump elsewhere would show the cursor dancing.
      if (!NextToCursor(shownRow, c) && shownCursorVisible_.value_or(true)) {
        out += kHideCursor;
        shownCursorVisible_ = false;
      }
      MoveTerminalCursor(out, shownRow, c);
      if (shownAttribute_ != cell.attribute) {
        AppendColour(out, cell.attribute);
        shownAttribute_ = cell.attribute;
      }
      out += Cp437ToUtf8(static_cast<unsigned char>(cell.character));
      shown = cell;
      // After column 80 the terminal's wrap is its own: the place is not known.
      cursorColumn_ = c < Screen::kColumns ? c + 1 : 0;
    }
  }
  shownValid_ = true;

  MoveTerminalCursor(out, TerminalRow(screen_.CursorRow()), screen_.CursorColumn());
  if (shownCursorVisible_ != screen_.CursorVisible()) {
    out += screen_.CursorVisible() ? kShowCursor : kHideCursor;
    shownCursorVisible_ = screen_.CursorVisible();
  }
  return out;
}

int TerminalRenderer::TextRowsShown() const {
  return std::min(terminalRows_, Screen::kRows) - kStatusRows;
}

int TerminalRenderer::TerminalRow(int row) const {
  const int textRows = Screen::kRows - kStatusRows;
  if (row > textRows) return row - Screen::kRows + std::min(terminalRows_, Screen::kRows);
  if (row < firstTextRow_ || row >= firstTextRow_ + TextRowsShown()) return 0;
  return row - firstTextRow_ + 1;
}

void TerminalRenderer::FollowCursor() {
  const int textRows = Screen::kRows - kStatusRows;
  const int row = screen_.CursorRow();
  if (row > textRows) return;  // drawing the status rows: the text stays where it is
  int first = firstTextRow_;
  if (row < first) first = row;
  if (row >= first + TextRowsShown()) first = row - TextRowsShown() + 1;
  first = std::clamp(first, 1, textRows - TextRowsShown() + 1);
  if (first == firstTextRow_) return;
  firstTextRow_ = first;
  Forget();  // every text row moved on the terminal
}

void TerminalRenderer::AppendNotice(std::string& out) {
  if (noticeShown_) return;
  noticeShown_ = true;
  std::string notice = "The sysop's screen needs " + std::to_string(Screen::kColumns) +
                       " columns and " + std::to_string(kFewestRows) + " rows; this terminal has " +
                       std::to_string(terminalColumns_) + "x" + std::to_string(terminalRows_) +
                       ". Make it larger to see the door.";
  if (static_cast<int>(notice.size()) > terminalColumns_ * terminalRows_) {
    notice.resize(static_cast<std::size_t>(terminalColumns_ * terminalRows_));
  }
  out += kHideCursor;
  out += "\x1b[1;1H";
  out += notice;
  shownCursorVisible_ = false;
  cursorColumn_ = 0;
}

bool TerminalRenderer::NextToCursor(int row, int column) const {
  return cursorColumn_ != 0 && row == cursorRow_ &&
         (column == cursorColumn_ || column == cursorColumn_ - 1);
}

void TerminalRenderer::MoveTerminalCursor(std::string& out, int row, int column) {
  if (cursorColumn_ != 0 && row == cursorRow_ && column == cursorColumn_) return;
  if (cursorColumn_ != 0 && row == cursorRow_ && column == cursorColumn_ - 1) {
    out += '\b';
  } else {
    AppendPosition(out, row, column);
  }
  cursorRow_ = row;
  cursorColumn_ = column;
}

void TerminalRenderer::Forget() {
  shownValid_ = false;
  shownAttribute_.reset();
  shownCursorVisible_.reset();
  cursorRow_ = 0;
  cursorColumn_ = 0;
}

}  // namespace quarrigan
