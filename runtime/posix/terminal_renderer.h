// Mirrors the console model onto the UTF-8 terminal the door runs in, sending only changes.
#pragma once

#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <optional>
#include <string>

#include "runtime/screen.h"

namespace quarrigan {

class TerminalRenderer {
 public:
  explicit TerminalRenderer(const Screen& screen, int fd = STDOUT_FILENO);
  ~TerminalRenderer();
  TerminalRenderer(const TerminalRenderer&) = delete;
  TerminalRenderer& operator=(const TerminalRenderer&) = delete;

  // When the descriptor is a terminal: switches to its alternate screen, clears it and draws
  // the model. Finish() is then also run at exit and on a fatal signal. Otherwise nothing is
  // ever written.
  void Start();
  // Sends the cells that changed since the last flush, then places and shows or hides the
  // cursor as the model has it. Does nothing when the model has not changed.
  void Flush();
  // Resets the colours, shows the cursor and leaves the alternate screen.
  void Finish();
  // Flush() and Finish() in one write, for the door's last screen.
  void FlushAndFinish();
  bool Active() const { return active_; }

  // The bytes that bring the terminal from what was last rendered to the model (every cell
  // the first time), remembered as rendered. Needs no terminal, so that tests can call it.
  std::string RenderChanges();

  // The terminal's size, read at Start() and again after every SIGWINCH; a change redraws
  // everything. With fewer than 25 rows the status rows go on the terminal's last two rows
  // and the text area shows the rows around the cursor; narrower than 80 columns, a notice
  // says so instead of a garbled screen.
  void SetTerminalSize(int rows, int columns);
  // Readable after a SIGWINCH until the next Flush(), for the wait to watch; -1 when the
  // renderer draws nothing.
  int ResizeDescriptor() const;

 private:
  // RenderChanges(), or nothing when the model has not changed since the last render.
  std::string ChangesSinceLastRender();
  void Forget();
  void ReadTerminalSize();
  int TextRowsShown() const;
  // The terminal's row for a row of the model, or 0 when it is not shown.
  int TerminalRow(int row) const;
  // Keeps the cursor's row of the text area on a terminal too short to show all of it.
  void FollowCursor();
  void AppendNotice(std::string& out);
  // Whether the cell is under the terminal's cursor or just left of it.
  bool NextToCursor(int row, int column) const;
  // Moves the terminal's cursor there by the shortest known way.
  void MoveTerminalCursor(std::string& out, int row, int column);

  const Screen& screen_;
  int fd_;
  bool active_ = false;
  int restoreSlot_ = -1;
  std::sig_atomic_t seenResizes_ = 0;  // the resize count the drawing follows
  // What the terminal shows, as far as it is known.
  std::array<Cell, Screen::kRows * Screen::kColumns> shown_{};
  // The model's row versions when each row was last drawn.
  std::array<std::uint64_t, Screen::kRows> shownRowVersions_{};
  bool shownValid_ = false;
  std::optional<std::uint8_t> shownAttribute_;
  std::optional<bool> shownCursorVisible_;
  // Where the terminal's cursor stands; column 0 when that is not known.
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
  std::uint64_t renderedVersion_ = 0;
  int terminalRows_ = Screen::kRows;
  int terminalColumns_ = Screen::kColumns;
  int firstTextRow_ = 1;  // the first row of the text area shown on a short terminal
  bool clearFirst_ = false;
  bool noticeShown_ = false;
};

}  // namespace quarrigan
