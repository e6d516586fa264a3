// The bytes a caller's terminal sends, as the door's editor and chat take them: the sequences
// of cursor and function keys are dropped whole, DEL is Backspace, and Enter is one CR whether
// the terminal sends CR, CR LF or CR NUL.
#pragma once

#include <optional>

#include "runtime/clock.h"

namespace quarrigan {

class CallerKeys {
 public:
  // A sequence is over when its next byte is this late: no terminal splits one key that
  // far apart, so a caller who presses ESC and then types keeps what was typed.
  static constexpr Millis kSequenceGap{250};

  // The key for one byte read from the caller's line at monotonic time now, or nothing when
  // the byte belongs to a sequence.
  std::optional<char> Take(char byte, Millis now);

 private:
  enum class State {
    kText,
    kAfterEscape,
    kEscapeIntermediate,
    kControlSequenceStart,
    kControlSequence,
    kLastByte,  // ESC O, or the console's ESC [ [: one byte more ends it
  };
  std::optional<char> TakeAsText(char byte);

  State state_ = State::kText;
  Millis lastByte_{0};
  bool afterEnter_ = false;
};

}  // namespace quarrigan
