// Turns the bytes a terminal sends for its keys into the door's key codes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarrigan {

// Escape sequences of xterm-like terminals and of the Linux console become extended keys
// (code 0 and a PC scan code); the terminal's Backspace and Enter become the PC's codes; UTF-8
// becomes the CP437 byte of the same glyph. Unknown sequences are dropped whole.
class KeyDecoder {
 public:
  void Feed(std::string_view bytes);

  // The next whole key, or nothing while none is complete. With inputIdle (no more bytes came
  // within a short wait), an incomplete sequence is given up: a lone ESC is the Escape key,
  // anything longer is dropped.
  std::optional<std::string> Next(bool inputIdle);

  // Whether the bytes held start a sequence that more bytes could still complete.
  bool PendingSequence() const;
  // Nothing fed is left to decode.
  bool Empty() const { return buffer_.empty(); }

 private:
  std::string buffer_;
  bool afterCr_ = false;  // an LF right after a CR is the same Enter
};

}  // namespace quarrigan
