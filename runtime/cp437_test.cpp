// Code page 437 glyphs as UTF-8, checked at known points.
#include "runtime/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace quarrigan {
namespace {

TEST(Cp437, KnownGlyphs) {
  struct Case {
    unsigned char code;
    std::string utf8;
  };
  const Case cases[] = {
      {0x00, " "},             // blank
      {0x01, "\xE2\x98\xBA"},  // U+263A white smiling face
      {0x03, "\xE2\x99\xA5"},  // U+2665 heart
      {0x1B, "\xE2\x86\x90"},  // U+2190 left arrow
      {0x7F, "\xE2\x8C\x82"},  // U+2302 house
      {0x81, "\xC3\xBC"},      // U+00FC u with diaeresis
      {0x9E, "\xE2\x82\xA7"},  // U+20A7 peseta
      {0xB0, "\xE2\x96\x91"},  // U+2591 light shade
      {0xB1, "\xE2\x96\x92"},  // U+2592 medium shade
      {0xB2, "\xE2\x96\x93"},  // U+2593 dark shade
      {0xC4, "\xE2\x94\x80"},  // U+2500 light horizontal
      {0xCD, "\xE2\x95\x90"},  // U+2550 double horizontal
      {0xDB, "\xE2\x96\x88"},  // U+2588 full block
      {0xDC, "\xE2\x96\x84"},  // U+2584 lower half block
      {0xE1, "\xC3\x9F"},      // U+00DF sharp s
      {0xFF, "\xC2\xA0"},      // U+00A0 no-break space
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUtf8(c.code), c.utf8) << int(c.code);
}

TEST(Cp437, PrintableAsciiIsUnchanged) {
  for (int code = 0x20; code < 0x7F; ++code) {
    EXPECT_EQ(Cp437ToUtf8(static_cast<unsigned char>(code)), std::string(1, char(code)));
  }
}

TEST(Cp437, TextIsTranslatedByteByByte) {
  EXPECT_EQ(Cp437TextToUtf8("A\xDB\xB0z"), "A\xE2\x96\x88\xE2\x96\x91z");
  EXPECT_EQ(Cp437TextToUtf8(""), "");
}

TEST(Cp437, EveryByteRoundTripsThroughItsCodePoint) {
  // Byte 0 shares its blank with byte 32, so it is the one byte that maps back elsewhere.
  EXPECT_EQ(UnicodeToCp437(U' '), 0x20);
  EXPECT_EQ(UnicodeToCp437(U'\u2588'), 0xDB);
  EXPECT_EQ(UnicodeToCp437(U'\u00FC'), 0x81);
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), std::nullopt);  // euro sign: not in the code page
  for (int code = 1; code < 256; ++code) {
    const std::string_view utf8 = Cp437ToUtf8(static_cast<unsigned char>(code));
    // Decode the UTF-8 back to a code point, then look it up.
    char32_t point = static_cast<unsigned char>(utf8[0]);
    if (utf8.size() == 2) point = ((point & 0x1F) << 6) | (utf8[1] & 0x3F);
    if (utf8.size() == 3) {
      point = ((point & 0x0F) << 12) | ((utf8[1] & 0x3F) << 6) | (utf8[2] & 0x3F);
    }
    EXPECT_EQ(UnicodeToCp437(point), code) << code;
  }
}

}  // namespace
}  // namespace quarrigan
