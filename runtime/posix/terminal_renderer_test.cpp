// Rendering the console model: only changed cells, PC colours as ANSI, CP437 as UTF-8.
#include "runtime/posix/terminal_renderer.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "runtime/posix/test_pty.h"

namespace quarrigan {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A renderer that has already drawn the blank screen, so that the next render shows changes.
struct Rendered {
  Screen screen;
  TerminalRenderer renderer{screen, -1};
  Rendered() { renderer.RenderChanges(); }
};

TEST(TerminalRenderer, FirstRenderDrawsEveryCellThenNothingUntilAChange) {
  Screen screen;
  TerminalRenderer renderer(screen, -1);
  const std::string first = renderer.RenderChanges();
  EXPECT_THAT(first, StartsWith("\x1b[?25l\x1b[1;1H\x1b[0;37;40m "));
  EXPECT_THAT(first, EndsWith("\x1b[1;1H\x1b[?25h"));
  EXPECT_EQ(std::count(first.begin(), first.end(), ' '), 80 * 25);
  EXPECT_EQ(renderer.RenderChanges(), "");
}

TEST(TerminalRenderer, AChangedCellIsSentWithItsPlaceColourAndGlyph) {
  Rendered r;
  r.screen.SetColor(14, 1);
  r.screen.MoveCursor(3, 10);
  r.screen.Write("\xDB");
  EXPECT_EQ(r.renderer.RenderChanges(),
            "\x1b[?25l\x1b[3;10H\x1b[0;93;44m\xE2\x96\x88\x1b[3;11H\x1b[?25h");
  EXPECT_EQ(r.renderer.RenderChanges(), "");
}

TEST(TerminalRenderer, NeighbouringCellsShareOnePositionAndColour) {
  Rendered r;
  r.screen.MoveCursor(25, 79);
  r.screen.SetColor(15, 1);
  r.screen.Write("ab");
  r.screen.SetColor(12, 1);
  r.screen.MoveCursor(1, 1);
  r.screen.Write("\x81");
  EXPECT_EQ(r.renderer.RenderChanges(),
            "\x1b[?25l\x1b[1;1H\x1b[0;91;44m\xC3\xBC"
            "\x1b[25;79H\x1b[0;97;44mab\x1b[1;2H\x1b[?25h");
}

TEST(TerminalRenderer, RewritingACellWithTheSameContentSendsNoCell) {
  Rendered r;
  r.screen.MoveCursor(2, 2);
  r.screen.Write(" ");
  EXPECT_EQ(r.renderer.RenderChanges(), "\x1b[2;3H");
}

TEST(TerminalRenderer, CursorMovesAndVisibilityAloneAreSent) {
  Rendered r;
  r.screen.MoveCursor(7, 7, false);
  EXPECT_EQ(r.renderer.RenderChanges(), "\x1b[7;7H\x1b[?25l");
  r.screen.MoveCursor(std::nullopt, std::nullopt, true);
  EXPECT_EQ(r.renderer.RenderChanges(), "\x1b[?25h");
}

TEST(TerminalRenderer, PcColoursMapToAnsiColours) {
  struct Case {
    int foreground;
    int background;
    std::string sgr;
  };
  const Case cases[] = {
      {0, 7, "\x1b[0;30;47m"},  {1, 0, "\x1b[0;34;40m"},  {2, 0, "\x1b[0;32;40m"},
      {3, 0, "\x1b[0;36;40m"},  {4, 0, "\x1b[0;31;40m"},  {5, 0, "\x1b[0;35;40m"},
      {6, 0, "\x1b[0;33;40m"},  {7, 1, "\x1b[0;37;44m"},  {8, 2, "\x1b[0;90;42m"},
      {9, 3, "\x1b[0;94;46m"},  {10, 4, "\x1b[0;92;41m"}, {11, 5, "\x1b[0;96;45m"},
      {12, 6, "\x1b[0;91;43m"}, {13, 0, "\x1b[0;95;40m"}, {14, 0, "\x1b[0;93;40m"},
      {15, 1, "\x1b[0;97;44m"},
  };
  for (const Case& c : cases) {
    Rendered r;
    r.screen.SetColor(c.foreground, c.background);
    r.screen.Write("x");
    EXPECT_THAT(r.renderer.RenderChanges(), HasSubstr(c.sgr + "x"))
        << c.foreground << " on " << c.background;
  }
}

TEST(TerminalRenderer, NothingIsWrittenWhereThereIsNoTerminal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    Screen screen;
    TerminalRenderer renderer(screen, fds[1]);
    renderer.Start();
    EXPECT_FALSE(renderer.Active());
    screen.Write("hello");
    renderer.Flush();
    renderer.Finish();
  }
  close(fds[1]);
  char byte;
  EXPECT_EQ(read(fds[0], &byte, 1), 0);
  close(fds[0]);
}

TEST(TerminalRenderer, OnATerminalTheAlternateScreenIsEnteredAndLeft) {
  TestPty pty;
  ASSERT_TRUE(pty.Ok());
  Screen screen;
  {
    TerminalRenderer renderer(screen, pty.Slave());
    renderer.Start();
    EXPECT_TRUE(renderer.Active());
    const std::string start = pty.Shown();
    EXPECT_THAT(start, StartsWith("\x1b[?1049h"));
    EXPECT_THAT(start, HasSubstr("\x1b[2J"));

    renderer.Flush();
    EXPECT_EQ(pty.Shown(), "");

    screen.MoveCursor(24, 2);
    screen.Write("Jo");
    renderer.Flush();
    EXPECT_THAT(pty.Shown(), HasSubstr("\x1b[24;2HJo"));
  }
  EXPECT_THAT(pty.Shown(), EndsWith("\x1b[?25h\x1b[?1049l"));
}

}  // namespace
}  // namespace quarrigan
