// Code page 437, the PC's character set, as Unicode: the one place that knows the glyphs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarrigan {

// The glyph of one CP437 byte as UTF-8. Code 0 shows as a blank; codes 1 to 31 and 127 are
// the PC's picture glyphs, since the console shows control codes written as text.
std::string_view Cp437ToUtf8(unsigned char code);

std::string Cp437TextToUtf8(std::string_view text);

// The CP437 byte whose glyph is the code point, if the code page has one.
std::optional<unsigned char> UnicodeToCp437(char32_t codePoint);

// One UTF-8 sequence at the start of the bytes, which begin with a byte of 128 or above.
struct Utf8Step {
  enum Kind { kCharacter, kDrop, kNeedMore } kind;
  std::size_t length;  // bytes taken: the character's, or those dropped (none for kNeedMore)
  unsigned char code;  // for kCharacter: the CP437 byte of 128 or above with the same glyph
};

// The one UTF-8 decoder for what a keyboard or a caller's terminal types. A character that
// the code page lacks, or whose glyph is one of the pictures of the control codes (which
// would turn into a control key), is dropped whole; a broken sequence is dropped up to the
// byte that broke it, which then starts afresh.
Utf8Step DecodeUtf8ToCp437(std::string_view bytes);

}  // namespace quarrigan
