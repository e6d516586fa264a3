// rlogin's start-up as it arrives: whole, in pieces, followed by the caller's keys, or broken.
#include "runtime/rlogin_startup.h"

#include <gtest/gtest.h>

#include <string>

namespace quarrigan {
namespace {

using namespace std::string_literals;

// Feeds byte strings to the start-up reader and checks its state, the texts it kept and how many
// bytes it took. The caller's offset moves by what Take returns, not by what was offered, until
// the state leaves kMore. Texts with NUL bytes in them need the s suffix, since a plain literal
// would end at its first NUL.
TEST(RloginStartup, TakesTheFourStringsInAnyPiecesAndNoBytePastThem) {
  const std::string startup = "\0ann\0[TEST]Ann\0ansi/38400\0"s;
  for (std::size_t piece : {std::size_t{1}, std::size_t{3}, startup.size()}) {
    RloginStartupReader reader;
    const std::string sent = startup + "keys";
    std::size_t at = 0;
    while (reader.state() == RloginStartupReader::State::kMore && at < sent.size()) {
      // The start-up is 26 bytes long. In pieces of 3 the last call begins at offset 24 and is
      // offered two start-up bytes and the k of the keys; it takes two.
      at += reader.Take(std::string_view(sent).substr(at, piece));
    }
    ASSERT_EQ(reader.state(), RloginStartupReader::State::kDone) << "pieces of " << piece;
    EXPECT_EQ(at, startup.size()) << "the caller's keys are left for the visit";
    EXPECT_EQ(reader.startup().clientUser, "ann");
    EXPECT_EQ(reader.startup().serverUser, "[TEST]Ann");
    EXPECT_EQ(reader.startup().terminal, "ansi/38400");
  }
}

TEST(RloginStartup, IncompleteUntilTheLastNul) {
  RloginStartupReader reader;
  reader.Take("\0ann\0[TEST]Ann\0ansi/38400"s);
  EXPECT_EQ(reader.state(), RloginStartupReader::State::kMore);
}

TEST(RloginStartup, RefusesWhatIsNoStartUpOrBreaksItsBounds) {
  const std::string longName(RloginStartupReader::kFieldLimit + 1, 'a');
  const std::string longestName(RloginStartupReader::kFieldLimit, 'a');
  struct Case {
    std::string bytes;
    std::string reason;  // empty: accepted
  };
  // A name of 129 bytes is refused at its last byte, while three texts of exactly 128 pass. Four
  // NULs alone are a complete start-up with empty texts.
  const Case cases[] = {
      {"GET / HTTP/1.0\r\n", "not an rlogin start-up"},
      {"\xff\xfd\x18", "not an rlogin start-up"},
      {"\0an\x1bn\0x\0ansi\0"s, "control byte in the client user"},
      {"\0ann\0[T]A\rnn\0ansi\0"s, "control byte in the server user"},
      {"\0ann\0Ann\0ansi\x7f\0"s, "control byte in the terminal type"},
      {"\0"s + longName, "the client user is longer than 128 bytes"},
      {"\0a\0"s + longName, "the server user is longer than 128 bytes"},
      {"\0"s + longestName + "\0"s + longestName + "\0"s + longestName + "\0"s, ""},
      {"\0\0\0\0"s, ""},
  };
  for (const Case& c : cases) {
    RloginStartupReader reader;
    reader.Take(c.bytes);
    if (c.reason.empty()) {
      EXPECT_EQ(reader.state(), RloginStartupReader::State::kDone) << reader.reason();
    } else {
      EXPECT_EQ(reader.state(), RloginStartupReader::State::kRefused) << c.reason;
      EXPECT_EQ(reader.reason(), c.reason);
    }
  }
}

TEST(RloginStartup, AHundredKilobytesAreRefusedWithinTheFirstField) {
  RloginStartupReader reader;
  const std::string flood = "\0"s + std::string(100 * 1024, 'x');
  // The first NUL, the 128 bytes that fit and the byte that is refused make 130, the limit plus 2.
  EXPECT_LE(reader.Take(flood), RloginStartupReader::kFieldLimit + 2);
  EXPECT_EQ(reader.state(), RloginStartupReader::State::kRefused);
}

}  // namespace
}  // namespace quarrigan
