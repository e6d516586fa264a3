// Diff-based rendering of the console model with ANSI cursor, colour and UTF-8 glyph output.
#include "runtime/posix/terminal_renderer.h"

#include <cerrno>
#include <string_view>

#include "runtime/cp437.h"
#include "runtime/posix/terminal_restore.h"

namespace quarrigan {
namespace {

constexpr std::string_view kEnterAlternateScreen = "\x1b[?1049h\x1b[0m\x1b[2J";
constexpr std::string_view kLeaveAlternateScreen = "\x1b[0m\x1b[?25h\x1b[?1049l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kHideCursor = "\x1b[?25l";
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
  if (WriteAllBytes(fd_, kEnterAlternateScreen.data(), kEnterAlternateScreen.size(),
                    kWriteStallMillis) != 0) {
    Finish();
    return;
  }
  Forget();
  Flush();
}

void TerminalRenderer::Flush() {
  if (!active_) return;
  if (shownValid_ && screen_.Version() == renderedVersion_) return;
  renderedVersion_ = screen_.Version();
  const std::string bytes = RenderChanges();
  if (bytes.empty()) return;
  const int failure = WriteAllBytes(fd_, bytes.data(), bytes.size(), kWriteStallMillis);
  if (failure == ETIMEDOUT) {
    Forget();  // part of it may have gone out: draw everything next time
  } else if (failure != 0) {
    active_ = false;  // the terminal is gone; nothing more can be shown
  }
}

void TerminalRenderer::Finish() {
  active_ = false;
  RunTerminalRestore(restoreSlot_);
  restoreSlot_ = -1;
}

std::string TerminalRenderer::RenderChanges() {
  std::string out;
  // Where the terminal's cursor stands while cells are sent (0: not known).
  int row = 0;
  int column = 0;
  bool cellsSent = false;
  for (int r = 1; r <= Screen::kRows; ++r) {
    for (int c = 1; c <= Screen::kColumns; ++c) {
      const Cell& cell = screen_.At(r, c);
      Cell& shown = shown_[(r - 1) * Screen::kColumns + (c - 1)];
      if (shownValid_ && shown == cell) continue;
      if (!cellsSent && shownCursorVisible_.value_or(true)) {
        out += kHideCursor;  // no cursor dancing over the screen while it is drawn
        shownCursorVisible_ = false;
      }
      cellsSent = true;
      if (r != row || c != column) AppendPosition(out, r, c);
      if (shownAttribute_ != cell.attribute) {
        AppendColour(out, cell.attribute);
        shownAttribute_ = cell.attribute;
      }
      out += Cp437ToUtf8(static_cast<unsigned char>(cell.character));
      shown = cell;
      row = r;
      column = c + 1;  // after column 80 the terminal's wrap is its own; position anew
    }
  }
  shownValid_ = true;

  if (cellsSent || screen_.CursorRow() != shownCursorRow_ ||
      screen_.CursorColumn() != shownCursorColumn_) {
    AppendPosition(out, screen_.CursorRow(), screen_.CursorColumn());
    shownCursorRow_ = screen_.CursorRow();
    shownCursorColumn_ = screen_.CursorColumn();
  }
  if (shownCursorVisible_ != screen_.CursorVisible()) {
    out += screen_.CursorVisible() ? kShowCursor : kHideCursor;
    shownCursorVisible_ = screen_.CursorVisible();
  }
  return out;
}

void TerminalRenderer::Forget() {
  shownValid_ = false;
  shownAttribute_.reset();
  shownCursorVisible_.reset();
  shownCursorRow_ = 0;
  shownCursorColumn_ = 0;
}

}  // namespace quarrigan
