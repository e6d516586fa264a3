// Terminal key bytes to door keys: sequences, control codes, UTF-8, and split arrivals.
#include "runtime/key_decoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/keys.h"

namespace quarrigan {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Keys = std::vector<std::string>;

const std::string kEsc(1, kEscape);
const std::string kBs(1, kBackspace);
const std::string kCr(1, kEnter);

// Feeds the bytes in chunks of the given size (0: all at once), taking keys as they come,
// then lets the input go idle.
Keys Decode(std::string_view bytes, std::size_t chunk = 0) {
  KeyDecoder decoder;
  Keys keys;
  if (chunk == 0) chunk = bytes.size() + 1;
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    decoder.Feed(bytes.substr(at, chunk));
    while (auto key = decoder.Next(false)) keys.push_back(*key);
  }
  while (auto key = decoder.Next(true)) keys.push_back(*key);
  return keys;
}

struct Case {
  std::string bytes;
  Keys keys;
};

std::string Printable(std::string_view bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c >= 0x21 && c < 0x7F) {
      text += static_cast<char>(c);
    } else {
      text += "<" + std::to_string(c) + ">";
    }
  }
  return text;
}

const Case kCases[] = {
    // Plain bytes, and the terminal's Backspace and Enter as the PC sends them.
    {"a", {"a"}},
    {"Z9 ", {"Z", "9", " "}},
    {"\x7f", {kBs}},
    {"\x08", {kBs}},
    {"\r", {kCr}},
    {"\n", {kCr}},
    {"\r\n", {kCr}},
    {"\n\n", {kCr, kCr}},
    {"\r\r", {kCr, kCr}},
    {"\x03\x1a", {"\x03", "\x1a"}},
    {std::string(1, '\0'), {}},
    // xterm function keys.
    {"\x1bOP", {ExtendedKey(kScanF1)}},
    {"\x1bOQ", {ExtendedKey(kScanF2)}},
    {"\x1bOR", {ExtendedKey(kScanF3)}},
    {"\x1bOS", {ExtendedKey(kScanF4)}},
    {"\x1b[11~", {ExtendedKey(kScanF1)}},
    {"\x1b[12~", {ExtendedKey(kScanF2)}},
    {"\x1b[13~", {ExtendedKey(kScanF3)}},
    {"\x1b[14~", {ExtendedKey(kScanF4)}},
    {"\x1b[15~", {ExtendedKey(kScanF5)}},
    {"\x1b[17~", {ExtendedKey(kScanF6)}},
    {"\x1b[18~", {ExtendedKey(kScanF7)}},
    {"\x1b[19~", {ExtendedKey(kScanF8)}},
    {"\x1b[20~", {ExtendedKey(kScanF9)}},
    {"\x1b[21~", {ExtendedKey(kScanF10)}},
    {"\x1b[23~", {ExtendedKey(kScanF11)}},
    {"\x1b[24~", {ExtendedKey(kScanF12)}},
    // Modifier parameters are ignored.
    {"\x1b[1;2P", {ExtendedKey(kScanF1)}},
    {"\x1b[1;2Q", {ExtendedKey(kScanF2)}},
    {"\x1b[15;5~", {ExtendedKey(kScanF5)}},
    {"\x1b[21;2~", {ExtendedKey(kScanF10)}},
    {"\x1b[1;5A", {ExtendedKey(kScanUp)}},
    {"\x1bO2Q", {ExtendedKey(kScanF2)}},
    // Cursor and editing keys.
    {"\x1b[A", {ExtendedKey(kScanUp)}},
    {"\x1b[B", {ExtendedKey(kScanDown)}},
    {"\x1b[C", {ExtendedKey(kScanRight)}},
    {"\x1b[D", {ExtendedKey(kScanLeft)}},
    {"\x1b[H", {ExtendedKey(kScanHome)}},
    {"\x1b[F", {ExtendedKey(kScanEnd)}},
    {"\x1bOA", {ExtendedKey(kScanUp)}},
    {"\x1bOB", {ExtendedKey(kScanDown)}},
    {"\x1bOC", {ExtendedKey(kScanRight)}},
    {"\x1bOD", {ExtendedKey(kScanLeft)}},
    {"\x1bOH", {ExtendedKey(kScanHome)}},
    {"\x1bOF", {ExtendedKey(kScanEnd)}},
    {"\x1b[1~", {ExtendedKey(kScanHome)}},
    {"\x1b[2~", {ExtendedKey(kScanInsert)}},
    {"\x1b[3~", {ExtendedKey(kScanDelete)}},
    {"\x1b[4~", {ExtendedKey(kScanEnd)}},
    {"\x1b[5~", {ExtendedKey(kScanPageUp)}},
    {"\x1b[6~", {ExtendedKey(kScanPageDown)}},
    {"\x1b[7~", {ExtendedKey(kScanHome)}},
    {"\x1b[8~", {ExtendedKey(kScanEnd)}},
    // The Linux console's F1 to F5.
    {"\x1b[[A", {ExtendedKey(kScanF1)}},
    {"\x1b[[B", {ExtendedKey(kScanF2)}},
    {"\x1b[[C", {ExtendedKey(kScanF3)}},
    {"\x1b[[D", {ExtendedKey(kScanF4)}},
    {"\x1b[[E", {ExtendedKey(kScanF5)}},
    // Unknown sequences vanish whole; what follows them is kept.
    {"\x1b[99~x", {"x"}},
    {"\x1b[Z", {}},
    {"\x1b[?1;2c", {}},
    {"\x1b[<0;3;4M", {}},
    {"\x1b[[Q", {}},
    {"\x1bOx", {}},
    {"\x1b[1\x01", {"\x01"}},
    // Escape alone, and Escape before an ordinary key.
    {"\x1b", {kEsc}},
    {"\x1bx", {kEsc, "x"}},
    {"\x1b\x1b[A", {kEsc, ExtendedKey(kScanUp)}},
    {"\x1b[", {}},
    {"\x1b[15", {}},
    // Keys in a row.
    {"ab\x1b[Bc\x7f\r", {"a", "b", ExtendedKey(kScanDown), "c", kBs, kCr}},
    // UTF-8 becomes CP437 where the code page has the glyph.
    {"\xc3\xbc", {"\x81"}},
    {"\xc3\x9f", {"\xe1"}},
    {"\xe2\x96\x88", {"\xdb"}},
    {"\xe2\x82\xac", {}},          // euro sign
    {"\xe2\x98\xba", {}},          // the glyph of code 1 does not type Ctrl-A
    {"\xf0\x9f\x98\x80x", {"x"}},  // outside the code page
    {"\xff\x80q", {"q"}},          // not UTF-8 at all
    {"\xc3q", {"q"}},              // cut short by another byte
    {"\xc3", {}},                  // cut short by the end of input
};

TEST(KeyDecoder, DecodesEachCaseWholeAndByteByByte) {
  for (const Case& c : kCases) {
    EXPECT_EQ(Decode(c.bytes), c.keys) << Printable(c.bytes);
    EXPECT_EQ(Decode(c.bytes, 1), c.keys) << Printable(c.bytes) << " byte by byte";
  }
}

TEST(KeyDecoder, EscapeWaitsUntilTheInputIsIdle) {
  KeyDecoder decoder;
  decoder.Feed("\x1b");
  EXPECT_EQ(decoder.Next(false), std::nullopt);
  EXPECT_TRUE(decoder.PendingSequence());
  decoder.Feed("[");
  EXPECT_EQ(decoder.Next(false), std::nullopt);
  EXPECT_TRUE(decoder.PendingSequence());
  decoder.Feed("21~");
  EXPECT_EQ(decoder.Next(false), ExtendedKey(kScanF10));
  EXPECT_FALSE(decoder.PendingSequence());

  decoder.Feed("\x1b");
  EXPECT_EQ(decoder.Next(true), kEsc);
  EXPECT_FALSE(decoder.PendingSequence());
  EXPECT_EQ(decoder.Next(true), std::nullopt);
}

TEST(KeyDecoder, KeysBeforeAPendingSequenceComeOutFirst) {
  KeyDecoder decoder;
  decoder.Feed("q\xe2\x96");
  EXPECT_EQ(decoder.Next(false), "q");
  EXPECT_EQ(decoder.Next(false), std::nullopt);
  EXPECT_TRUE(decoder.PendingSequence());
  decoder.Feed("\x93");
  EXPECT_EQ(decoder.Next(false), "\xb2");
}

TEST(KeyDecoder, LineFeedIsOnlySwallowedRightAfterCarriageReturn) {
  EXPECT_THAT(Decode("\ra\n"), ElementsAre(kCr, "a", kCr));
  EXPECT_THAT(Decode("\r\n\n"), ElementsAre(kCr, kCr));
  EXPECT_THAT(Decode(""), IsEmpty());
}

}  // namespace
}  // namespace quarrigan
