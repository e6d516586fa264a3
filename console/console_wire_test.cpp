/*
 * Checks the console messages by sending them through both ends in memory, with no socket. Frames
 * are encoded and read back in pieces, screen changes are applied to a second screen that must
 * come out equal, and a summary is encoded and decoded. Broken screen payloads are built by hand,
 * since the encoder does not produce them.
 */
#include "console/console_wire.h"

#include <gtest/gtest.h>

namespace quarrigan {
namespace {

bool SameScreen(const Screen& a, const Screen& b) {
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int column = 1; column <= Screen::kColumns; ++column) {
      if (!(a.At(row, column) == b.At(row, column))) return false;
    }
  }
  return a.CursorRow() == b.CursorRow() && a.CursorColumn() == b.CursorColumn() &&
         a.CursorVisible() == b.CursorVisible();
}

TEST(ConsoleWire, FramesSurviveBeingSplitAnywhere) {
  // The length is given because the key code starts with a zero byte, which would otherwise end
  // the string. The three frames take 5, 3 and 303 bytes.
  const std::string bytes = EncodeFrame(wire::kKey, std::string("\0D", 2)) +
                            EncodeFrame(wire::kEnded, "") +
                            EncodeFrame(wire::kAbout, std::string(300, 'x'));
  // Both ends are included, so one part is empty at cut 0 and at the last cut; other cuts fall
  // inside headers and payloads.
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    FrameReader reader;
    std::vector<Frame> frames;
    for (std::string_view part :
         {std::string_view(bytes).substr(0, cut), std::string_view(bytes).substr(cut)}) {
      reader.Add(part);
      while (auto frame = reader.Next()) frames.push_back(*frame);
    }
    ASSERT_EQ(frames.size(), 3u) << "cut at " << cut;
    EXPECT_EQ(frames[0].payload, std::string("\0D", 2));
    EXPECT_EQ(frames[1].kind, wire::kEnded);
    EXPECT_EQ(frames[2].payload.size(), 300u);
    EXPECT_EQ(reader.Held(), 0u);
  }
}

TEST(ConsoleWire, MirrorFollowsTheScreenWithOnlyTheChanges) {
  Screen screen;
  Screen mirror;
  ScreenCopy copy;
  screen.SetColor(15, 1);
  screen.MoveCursor(25, 1);
  screen.Write(std::string(80, '\xDB'));  // the last cell of the screen too
  screen.SetColor(14, 0);
  screen.MoveCursor(3, 7, false);
  screen.Write("\x01\x7F hi");  // glyphs below 32 and at 127 are cells like any other

  const std::string first = EncodeScreenChanges(screen, copy);
  ASSERT_TRUE(ApplyScreenChanges(first, mirror));
  EXPECT_TRUE(SameScreen(screen, mirror));
  // The first encoding brought the copy up to date, so the same screen now gives no payload at
  // all.
  EXPECT_EQ(EncodeScreenChanges(screen, copy), "");  // nothing changed

  screen.MoveCursor(10, 40, true);
  screen.Write("x");
  const std::string second = EncodeScreenChanges(screen, copy);
  // Three cursor bytes, four for the run's head and two for the cell make 9.
  EXPECT_LT(second.size(), 20u);  // the cursor and one run of one cell
  ASSERT_TRUE(ApplyScreenChanges(second, mirror));
  EXPECT_TRUE(SameScreen(screen, mirror));

  // No cell changes here, so the payload is the three cursor bytes alone.
  screen.MoveCursor(1, 1);
  ASSERT_TRUE(ApplyScreenChanges(EncodeScreenChanges(screen, copy), mirror));
  EXPECT_EQ(mirror.CursorRow(), 1);
  EXPECT_EQ(mirror.CursorColumn(), 1);
}

TEST(ConsoleWire, MalformedScreenPayloadsAreRefused) {
  Screen mirror;
  // A valid cursor, so that the later cases fail on their runs. 0x07D0 is 2000, one past the last
  // index.
  const std::string cursor = "\x01\x01\x01";
  const std::string cases[] = {
      "",                                                  // no cursor
      cursor + std::string("\x00\x00\x00", 3),             // a run head cut short
      cursor + std::string("\x00\x00\x00\x02", 4) + "a",   // fewer cells than counted
      cursor + std::string("\x07\xD0\x00\x01", 4) + "ab",  // starts past the last cell
  };
  for (const std::string& payload : cases) EXPECT_FALSE(ApplyScreenChanges(payload, mirror));
}

TEST(ConsoleWire, SummaryRoundTripsAndKeepsTabsOutOfFields) {
  // The tab in the caller must come back as a space; left in, it would push "Doe" into the
  // minutes.
  const VisitSummary summary{"2", "John\tDoe", "43", "turn 3", "14:31:07", "1"};
  const VisitSummary back = DecodeSummary(EncodeSummary(summary));
  EXPECT_EQ(back.node, "2");
  EXPECT_EQ(back.caller, "John Doe");
  EXPECT_EQ(back.minutesLeft, "43");
  EXPECT_EQ(back.doing, "turn 3");
  EXPECT_EQ(back.since, "14:31:07");
  EXPECT_EQ(back.watchers, "1");
}

}  // namespace
}  // namespace quarrigan
