// A small ECMA-48 recogniser over single bytes, so that a sequence split across reads is
// still dropped whole.
#include "term/caller_keys.h"

#include <utility>

#include "runtime/keys.h"

namespace quarrigan {
namespace {

constexpr char kDelete = 127;

bool IsControl(unsigned char code) { return code < 0x20 || code == 0x7F || code >= 0x80; }
bool IsIntermediate(unsigned char code) { return code >= 0x20 && code <= 0x2F; }
bool IsFinal(unsigned char code) { return code >= 0x40 && code <= 0x7E; }

}  // namespace

std::optional<char> CallerKeys::Take(char byte, Millis now) {
  if (state_ != State::kText && now - lastByte_ > kSequenceGap) state_ = State::kText;
  lastByte_ = now;
  // The chat echoes what it is given, so the LF of a CR LF would give every row a blank one.
  const bool afterEnter = std::exchange(afterEnter_, byte == kEnter);
  if (afterEnter && (byte == '\n' || byte == '\0')) return std::nullopt;
  const unsigned char code = static_cast<unsigned char>(byte);
  // A control byte inside a sequence ends it and counts as itself, so that Enter and
  // Backspace are never swallowed.
  if (state_ == State::kText || IsControl(code)) return TakeAsText(byte);

  switch (state_) {
    case State::kAfterEscape:
      if (byte == '[') {
        state_ = State::kControlSequenceStart;
      } else if (byte == 'O') {
        state_ = State::kLastByte;
      } else if (IsIntermediate(code)) {
        state_ = State::kEscapeIntermediate;
      } else {
        state_ = State::kText;  // ESC and one character: Alt with a key, or a short command
      }
      break;
    case State::kEscapeIntermediate:
      if (!IsIntermediate(code)) state_ = State::kText;
      break;
    case State::kControlSequenceStart:
      // The Linux console sends F1 to F5 as ESC [ [ and a letter.
      if (byte == '[') {
        state_ = State::kLastByte;
        break;
      }
      state_ = State::kControlSequence;
      [[fallthrough]];
    case State::kControlSequence:
      // Parameter and intermediate bytes run on until the final byte.
      if (IsFinal(code)) state_ = State::kText;
      break;
    case State::kLastByte:
      state_ = State::kText;
      break;
    case State::kText:
      break;
  }
  return std::nullopt;
}

std::optional<char> CallerKeys::TakeAsText(char byte) {
  state_ = State::kText;
  if (byte == kEscape) {
    state_ = State::kAfterEscape;
    return std::nullopt;
  }
  if (byte == kDelete) return kBackspace;
  return byte;
}

}  // namespace quarrigan
