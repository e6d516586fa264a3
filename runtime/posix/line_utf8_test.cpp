// UTF-8 to and from the caller's terminal.
#include "runtime/posix/line_utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace quarrigan {
namespace {

using namespace std::string_literals;

// The s suffix keeps the final NUL in both strings, which a plain literal would end at. 0xFF comes
// out as the no-break space, C2 A0.
TEST(Cp437ToUtf8Line, HighCodesBecomeGlyphsControlCodesStay) {
  EXPECT_EQ(Cp437ToUtf8Line("\x1b[1;37m\x82t\xe9\r\n\xdb\xff\x01\x00"s),
            "\x1b[1;37m\xc3\xa9t\xce\x98\r\n\xe2\x96\x88\xc2\xa0\x01\x00"s);
}

// A round trip through both directions: two codes sharing a glyph, or a glyph the decoder does not
// know, would make the strings differ.
TEST(Utf8LineDecoder, EveryHighCodeComesBackFromItsGlyph) {
  std::string expected;
  for (int code = 0x80; code <= 0xFF; ++code) expected += static_cast<char>(code);
  Utf8LineDecoder decoder;
  std::string data;
  decoder.Receive(Cp437ToUtf8Line(expected), data);
  EXPECT_EQ(data, expected);
}

// The bytes are std::string rather than const char* so that a case can hold a NUL.
struct DecodeCase {
  const char* name;
  std::string received;
  std::string data;
};

void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

class Utf8LineDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8LineDecode, GivesTheCp437Bytes) {
  const DecodeCase& c = GetParam();
  Utf8LineDecoder whole;
  std::string data;
  whole.Receive(c.received, data);
  EXPECT_EQ(data, c.data);

  // A new decoder, fed one byte per call, so that each sequence is split at every possible place
  // and must wait in pending_; the result has to equal that of the single call.
  Utf8LineDecoder piecewise;
  std::string pieceData;
  for (const char byte : c.received) piecewise.Receive(std::string(1, byte), pieceData);
  EXPECT_EQ(pieceData, c.data);
}

// Literals are broken after some escapes because a hex escape takes in every hex digit that
// follows: "\xc3A" would be one escape. In CutShort the lead C3 is dropped when 'A' arrives
// instead of a continuation, and 'A' itself is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8LineDecode,
    testing::Values(DecodeCase{"Ascii", "Yes\r\n\x1b\x7f\x00"s, "Yes\r\n\x1b\x7f\x00"s},
                    DecodeCase{"TwoAndThreeBytes", "\xc3\xa9\xe2\x96\x88", "\x82\xdb"},
                    DecodeCase{"NotInTheCodePage",
                               "a\xe2\x82\xac"
                               "b",
                               "ab"},
                    DecodeCase{"PictureGlyphOfAControlCode", "\xe2\x98\xba\xe2\x8c\x82", ""},
                    DecodeCase{"FourBytes", "\xf0\x9f\x98\x80!", "!"},
                    DecodeCase{"StrayContinuation",
                               "\x80\xbf"
                               "a",
                               "a"},
                    DecodeCase{"InvalidLeads",
                               "\xc0\xaf\xc1\xbf\xf5\x80\xff"
                               "b",
                               "b"},
                    DecodeCase{"CutShort",
                               "\xc3"
                               "A\xe2\x96"
                               "B",
                               "AB"}));

}  // namespace
}  // namespace quarrigan
