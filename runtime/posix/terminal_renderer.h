// Mirrors the console model onto the UTF-8 terminal the door runs in, sending only changes.
#pragma once

#include <unistd.h>

#include <array>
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
  bool Active() const { return active_; }

  // The bytes that bring the terminal from what was last rendered to the model (every cell
  // the first time), remembered as rendered. Needs no terminal, so that tests can call it.
  std::string RenderChanges();

 private:
  void Forget();

  const Screen& screen_;
  int fd_;
  bool active_ = false;
  int restoreSlot_ = -1;
  // What the terminal shows, as far as it is known.
  std::array<Cell, Screen::kRows * Screen::kColumns> shown_{};
  bool shownValid_ = false;
  std::optional<std::uint8_t> shownAttribute_;
  std::optional<bool> shownCursorVisible_;
  int shownCursorRow_ = 0;
  int shownCursorColumn_ = 0;
  std::uint64_t renderedVersion_ = 0;
};

}  // namespace quarrigan
