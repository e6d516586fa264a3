// rlogin's start-up read from a real socket and pipe: bounded in time, never past its end.
#include "runtime/posix/rlogin_handshake.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/descriptors.h"

namespace quarrigan {
namespace {

using namespace std::string_literals;
using namespace std::chrono_literals;

TEST(RloginHandshake, ReadsTheStartUpAndLeavesTheCallersKeys) {
  SocketPair pair;
  // The s suffix keeps the embedded NULs. The keys are a literal of their own, since \01 in one
  // literal would be a single octal escape. Of the 28 bytes sent, 26 are the start-up and two must
  // stay in the socket.
  Send(pair.caller->get(), "\0ann\0[TEST]Ann\0ansi/38400\0"s + "1\r");
  const RloginHandshake handshake = ReadRloginStartup(pair.door->get(), 2s);
  ASSERT_TRUE(handshake.complete) << handshake.refusal;
  EXPECT_EQ(handshake.startup.serverUser, "[TEST]Ann");
  EXPECT_EQ(Drain(pair.door->get()), "1\r");
  ASSERT_TRUE(AnswerRloginStartup(pair.door->get()));
  EXPECT_EQ(Drain(pair.caller->get()), "\0"s);
}

TEST(RloginHandshake, ReadsAPipeAByteAtATime) {
  Pipe pipe;
  Send(pipe.writeEnd->get(), "\0a\0b\0dumb\0"s + "k");
  // Ten one-byte reads reach the last NUL of the start-up, so k is still in the pipe.
  const RloginHandshake handshake = ReadRloginStartup(pipe.readEnd->get(), 2s);
  ASSERT_TRUE(handshake.complete) << handshake.refusal;
  EXPECT_EQ(handshake.startup.terminal, "dumb");
  EXPECT_EQ(Drain(pipe.readEnd->get()), "k");
}

TEST(RloginHandshake, AStartUpThatNeverEndsIsRefusedAtTheTimeLimit) {
  SocketPair pair;
  Send(pair.caller->get(), "\0ann\0[TEST]A"s);
  // The caller's end stays open and silent, so only the deadline ends the loop; 200 / 1000 in
  // whole numbers gives the 0 seconds of the message.
  const RloginHandshake handshake = ReadRloginStartup(pair.door->get(), 200ms);
  EXPECT_FALSE(handshake.complete);
  EXPECT_EQ(handshake.refusal, "the start-up did not end within 0 seconds");
}

TEST(RloginHandshake, AConnectionClosedOrFloodedIsRefused) {
  {
    SocketPair pair;
    Send(pair.caller->get(), "\0ann"s);
    pair.caller->Reset();
    EXPECT_EQ(ReadRloginStartup(pair.door->get(), 2s).refusal,
              "the connection closed during the start-up");
  }
  {
    SocketPair pair;
    // A peek holds at most 512 bytes, so the first can bring the NUL and 511 x's, already past the
    // 128 allowed.
    Send(pair.caller->get(), "\0"s + std::string(60 * 1024, 'x'));
    EXPECT_EQ(ReadRloginStartup(pair.door->get(), 2s).refusal,
              "the client user is longer than 128 bytes");
  }
}

TEST(RloginHandshake, ARefusalIsALineAfterByteOne) {
  SocketPair pair;
  RefuseRloginStartup(pair.door->get(), "quarrigan: refused: no caller name");
  // The escape \x01 ends at q, which is no hex digit.
  EXPECT_EQ(Drain(pair.caller->get()), "\x01quarrigan: refused: no caller name\r\n");
}

}  // namespace
}  // namespace quarrigan
