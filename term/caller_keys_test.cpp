// What a caller's terminal sends, byte by byte, as the editor and the chat take it.
#include "term/caller_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarrigan {
namespace {

using namespace std::chrono_literals;

// Bytes that reach the door together. Take sees no gap inside one piece, so a sequence can time
// out only between one piece and the next.
struct Piece {
  Millis at;
  std::string bytes;
};

// The keys taken from the pieces, each byte read at its piece's time.
std::string Keys(const std::vector<Piece>& pieces) {
  // One recogniser takes all the pieces: a sequence cut in two is dropped whole only if its state
  // lives on from piece to piece.
  CallerKeys keys;
  std::string taken;
  for (const Piece& piece : pieces) {
    for (char byte : piece.bytes) {
      if (std::optional<char> key = keys.Take(byte, piece.at)) taken += *key;
    }
  }
  return taken;
}

TEST(CallerKeys, SequencesAreDroppedWholeAndTheRestIsTyped) {
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
    std::string keys;
  };
  // In the row split inside the parameters, ESC and [ open the sequence, 1 and 5 are parameters, ~
  // is the final byte, and z is text again. A lone ESC followed by [x after 1 s is past the gap,
  // so both characters are typed. Rows with a NUL give std::string a length, as a plain literal
  // would end there.
  const std::vector<Case> cases = {
      {"plain text and CP437", {{0ms, "Odd 5\x82\r"}}, "Odd 5\x82\r"},
      {"DEL is Backspace", {{0ms, "ab\x7f"}}, "ab\b"},
      {"cursor keys", {{0ms, "1\x1b[A\x1b[B\x1b[C\x1b[D2"}}, "12"},
      {"keys with parameters", {{0ms, "\x1b[5~\x1b[1;5C\x1b[15~\x1b[?1;2cx"}}, "x"},
      {"function keys ESC O", {{0ms, "\x1bOP\x1bOSy\x1bOA"}}, "y"},
      {"the Linux console's F1 and F5", {{0ms, "\x1b[[Ak\x1b[[E"}}, "k"},
      {"an empty sequence", {{0ms, "\x1b[mv"}}, "v"},
      {"split after ESC", {{0ms, "5\x1b"}, {20ms, "[A0"}}, "50"},
      {"split inside the parameters", {{0ms, "\x1b[1"}, {5ms, "5"}, {10ms, "~z"}}, "z"},
      {"split after ESC O", {{0ms, "\x1bO"}, {1ms, "Qk"}}, "k"},
      {"Alt with a key", {{0ms, "\x1bxq"}}, "q"},
      {"a charset command", {{0ms, "\x1b(Bq"}}, "q"},
      {"lone ESC, then typing", {{0ms, "\x1b"}, {2s, "Odd\r"}}, "Odd\r"},
      {"lone ESC, then [ typed", {{0ms, "\x1b"}, {1s, "[x"}}, "[x"},
      {"ESC ESC starts anew", {{0ms, "\x1b\x1b[Am"}}, "m"},
      {"Enter inside a sequence is Enter", {{0ms, "\x1b[1\r"}}, "\r"},
      {"Backspace inside a sequence", {{0ms, "\x1bO\x7f"}}, "\b"},
      {"ESC and Enter", {{0ms, "\x1b\r"}}, "\r"},
      {"CR LF and telnet's CR NUL are one Enter each",
       {{0ms, "a\r\nb\r"}, {1ms, std::string("\0c", 2)}},
       "a\rb\rc"},
      {"LF or NUL on its own is passed on",
       {{0ms, std::string("a\nb\0", 4)}},
       std::string("a\nb\0", 4)},
      {"CR CR is two Enters", {{0ms, "\r\r\n"}}, "\r\r"},
  };
  for (const Case& c : cases) EXPECT_EQ(Keys(c.pieces), c.keys) << c.what;
}

// Take compares with > and not >=: at exactly 250 ms, A still ends the sequence as its final byte
// and is dropped, while at 251 ms the state falls back to text first and A is a key.
TEST(CallerKeys, AStalledSequenceIsOverAtTheGap) {
  EXPECT_EQ(Keys({{0ms, "\x1b["}, {CallerKeys::kSequenceGap, "A"}}), "");
  EXPECT_EQ(Keys({{0ms, "\x1b["}, {CallerKeys::kSequenceGap + 1ms, "A"}}), "A");
  // The gap counts from the last byte of the sequence, not from its ESC.
  EXPECT_EQ(Keys({{0ms, "\x1b["}, {200ms, "1"}, {400ms, "~"}}), "");
}

}  // namespace
}  // namespace quarrigan
