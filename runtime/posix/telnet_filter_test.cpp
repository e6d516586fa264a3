// What a telnet client sends, what reaches the door as data and what the client is told.
#include "runtime/posix/telnet_filter.h"

#include <gtest/gtest.h>

#include <string>

namespace quarrigan {
namespace {

using namespace std::string_literals;

// Telnet bytes spelled out so that the table reads as the protocol does.
const std::string IAC = "\xff";
// Each verb carries its own IAC, so DO + ECHO is a complete three-byte command.
const std::string DONT = IAC + "\xfe";
const std::string DO = IAC + "\xfd";
const std::string WONT = IAC + "\xfc";
const std::string WILL = IAC + "\xfb";
const std::string SB = IAC + "\xfa";
const std::string SE = IAC + "\xf0";
// The s suffix keeps the zero byte; a plain literal would convert to an empty string.
const std::string BINARY = "\x00"s;
const std::string ECHO = "\x01";
const std::string SGA = "\x03";
const std::string TTYPE = "\x18";
const std::string NAWS = "\x1f";

struct TelnetCase {
  const char* name;
  bool greeted;  // the door has sent its greeting first
  std::string received;
  std::string data;
  std::string replies;
};

// GoogleTest finds this by its name and signature, and a failing case is then shown by name
// instead of by its raw bytes.
void PrintTo(const TelnetCase& c, std::ostream* out) { *out << c.name; }

class TelnetReceive : public testing::TestWithParam<TelnetCase> {};

TEST_P(TelnetReceive, GivesDataAndReplies) {
  const TelnetCase& c = GetParam();
  TelnetFilter whole;
  if (c.greeted) whole.Greeting();
  std::string data;
  std::string replies;
  whole.Receive(c.received, data, replies);
  EXPECT_EQ(data, c.data);
  EXPECT_EQ(replies, c.replies);

  // The network may cut anywhere, even inside a command.
  TelnetFilter piecewise;
  // A second filter is needed because the first has already moved its option states and would
  // answer the same requests differently.
  if (c.greeted) piecewise.Greeting();
  std::string pieceData;
  std::string pieceReplies;
  // Each byte is a call of its own, so every state of the parser has to survive between calls,
  // while both strings gather the output of all of them.
  for (const char byte : c.received)
    piecewise.Receive(std::string(1, byte), pieceData, pieceReplies);
  EXPECT_EQ(pieceData, c.data);
  EXPECT_EQ(pieceReplies, c.replies);
}

// Without the greeting an option starts off, so DO ECHO is answered; after it the same bytes are
// an acknowledgement and get no reply. In NulAfterCrDropped, \000 uses all three octal digits, so
// the 2 after it is a character of its own, and the last NUL stays because it follows a 3.
// SubnegotiationDropped puts a doubled 255 in the payload to show that it does not end the block.
INSTANTIATE_TEST_SUITE_P(
    Cases, TelnetReceive,
    testing::Values(
        TelnetCase{"PlainText", true, "hello 1\r", "hello 1\r", ""},
        TelnetCase{"DoubledIacIsByte255", true, "a" + IAC + IAC + "b",
                   "a\xff"
                   "b",
                   ""},
        TelnetCase{"NulAfterCrDropped", true, "1\r\0002\r\n3\0"s, "1\r2\r\n3\0"s, ""},
        TelnetCase{"AcknowledgementsOfTheGreetingNeedNoAnswer", true,
                   DO + ECHO + DO + SGA + WILL + SGA, "", ""},
        TelnetCase{"RefusalOfTheGreetingNeedsNoAnswer", true, DONT + ECHO + WONT + SGA, "", ""},
        TelnetCase{"EchoAndSgaAgreedWhenAsked", false, DO + ECHO + DO + SGA + WILL + SGA, "",
                   WILL + ECHO + WILL + SGA + DO + SGA},
        TelnetCase{"RequestRepeatedIsAnsweredOnce", false, DO + ECHO + DO + ECHO, "", WILL + ECHO},
        TelnetCase{"EchoSwitchedOffAgain", false, DO + ECHO + DONT + ECHO + DONT + ECHO, "",
                   WILL + ECHO + WONT + ECHO},
        TelnetCase{"ClientMaySendBinary", true, WILL + BINARY + WILL + BINARY + WONT + BINARY, "",
                   DO + BINARY + DONT + BINARY},
        TelnetCase{"UnknownOptionsRefused", true, DO + BINARY + DO + NAWS + WILL + TTYPE, "",
                   WONT + BINARY + WONT + NAWS + DONT + TTYPE},
        TelnetCase{"DisablingWhatIsOffNeedsNoAnswer", true, WONT + NAWS + DONT + TTYPE, "", ""},
        TelnetCase{"SubnegotiationDropped", true,
                   "a" + SB + NAWS + "\x00\x50\x00\x18"s + SE + "b" + SB + TTYPE + IAC + IAC + "x" +
                       SE + "c",
                   "abc", ""},
        TelnetCase{"OtherCommandsDropped", true,
                   "1" + IAC + "\xf1" + IAC + "\xf9" + IAC + "\xf6" + IAC + "\xf4" + "2", "12", ""},
        TelnetCase{"TypicalClientOpening", true,
                   WILL + NAWS + WILL + TTYPE + DO + ECHO + WILL + SGA + DO + SGA + SB + NAWS +
                       "\x00\x50\x00\x19"s + SE + "\r\0"s,
                   "\r", DONT + NAWS + DONT + TTYPE}));

// The order of the three commands is checked too, since the whole string is compared.
TEST(TelnetFilter, GreetingAsksForCharacterAtATime) {
  TelnetFilter filter;
  EXPECT_EQ(filter.Greeting(), WILL + ECHO + WILL + SGA + DO + SGA);
}

// The seven input bytes hold three of value 255 and come out as ten; 254, CR and NUL stay single.
// The literals are split before the letter a because it would otherwise be read as another hex
// digit of \xff, and the s suffix keeps the final NUL.
TEST(TelnetFilter, EscapesByte255Only) {
  EXPECT_EQ(TelnetFilter::Escape("\xff"
                                 "a\xfe\xff\xff\r\0"s),
            "\xff\xff"
            "a\xfe\xff\xff\xff\xff\r\0"s);
  EXPECT_EQ(TelnetFilter::Escape(""), "");
}

}  // namespace
}  // namespace quarrigan
