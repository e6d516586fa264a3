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

}  // namespace quarrigan
