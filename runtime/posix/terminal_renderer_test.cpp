// Rendering the console model: only changed cells, PC colours as ANSI, CP437 as UTF-8.
#include "runtime/posix/terminal_renderer.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/cp437.h"
#include "testing/test_pty.h"

namespace quarrigan {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Just enough of an xterm-like terminal to replay what the renderer sends: cursor position,
// colour, cursor visibility, backspace, UTF-8 glyphs and the deferred wrap after column 80.
class ReplayTerminal {
 public:
  struct Glyph {
    std::string text = " ";
    int foreground = 37;
    int background = 40;
  };

  explicit ReplayTerminal(int rows = 25, int columns = 80)
      : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)) {}

  // Cursor, colour and pending wrap carry over from one call to the next, but a cut sequence or
  // glyph does not: each call needs whole ones, as the output of one render has.
  void Feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      const unsigned char code = static_cast<unsigned char>(bytes[i]);
      if (code == 0x1b) {
        i = Sequence(bytes, i);
      } else if (code == '\b') {
        if (column_ > 1) --column_;
        pendingWrap_ = false;
        ++i;
      } else if (code < 0x20) {
        ADD_FAILURE() << "control code " << int(code) << " sent";
        ++i;
      } else {
        // The lead byte tells the length: E2 96 88 starts with 0xE2, so three bytes make one glyph
        // and fill one cell.
        const std::size_t length = code < 0x80 ? 1 : code < 0xE0 ? 2 : code < 0xF0 ? 3 : 4;
        Print(std::string(bytes.substr(i, length)));
        i += length;
      }
    }
  }

  const Glyph& At(int row, int column) const {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
  }
  // The characters of a row, without trailing blanks.
  std::string RowText(int row) const {
    std::string text;
    for (int column = 1; column <= columns_; ++column) text += At(row, column).text;
    // In a row of blanks the search gives npos, and npos + 1 wraps to 0, so the whole text is
    // erased.
    return text.erase(text.find_last_not_of(' ') + 1);
  }
  int Row() const { return row_; }
  int Column() const { return column_; }
  bool CursorVisible() const { return visible_; }

 private:
  // Reads the sequence whose ESC is at the given index and returns the index after its final byte.
  // For ESC[0;93;44m the numbers are 0, 93 and 44. A sequence outside the small set handled here
  // fails the test, so a new one can't slip in unnoticed.
  std::size_t Sequence(std::string_view bytes, std::size_t at) {
    std::size_t end = at + 2;
    while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
    const std::string parameters(bytes.substr(at + 2, end - at - 2));
    const char final = bytes[end];
    std::vector<int> numbers;
    std::stringstream fields(parameters[0] == '?' ? parameters.substr(1) : parameters);
    for (std::string field; std::getline(fields, field, ';');) numbers.push_back(std::stoi(field));
    if (final == 'H') {
      row_ = numbers.at(0);
      column_ = numbers.at(1);
      pendingWrap_ = false;
    } else if (final == 'm' && parameters == "0") {
      foreground_ = 37;
      background_ = 40;
    } else if (final == 'm') {
      // Each colour must start from a reset and name both foreground and background, so that none
      // depends on what was sent before.
      if (numbers.size() != 3 || numbers[0] != 0) ADD_FAILURE() << "colour " << parameters;
      foreground_ = numbers.at(1);
      background_ = numbers.at(2);
    } else if (final == 'J' && parameters == "2") {
      // The clear fills with the current colours and leaves the cursor in place, so a reset has to
      // go before it to get blanks in 37 on 40.
      std::fill(cells_.begin(), cells_.end(), Glyph{" ", foreground_, background_});
    } else if (parameters == "?25" && (final == 'h' || final == 'l')) {
      visible_ = final == 'h';
    } else {
      ADD_FAILURE() << "sequence " << parameters << final;
    }
    return end + 1;
  }

  // A glyph in the last column leaves the cursor on it; only the next glyph moves to column 1 of
  // the row below. Thus row 25 column 80 can be drawn, while one more glyph after it without a
  // move would scroll the screen and fails the test.
  void Print(std::string glyph) {
    if (pendingWrap_) {
      pendingWrap_ = false;
      column_ = 1;
      if (row_ == rows_) ADD_FAILURE() << "the terminal would scroll";
      row_ = std::min(row_ + 1, rows_);
    }
    cells_[static_cast<std::size_t>((row_ - 1) * columns_ + (column_ - 1))] =
        Glyph{std::move(glyph), foreground_, background_};
    if (column_ < columns_) {
      ++column_;
    } else {
      pendingWrap_ = true;
    }
  }

  int rows_;
  int columns_;
  std::vector<Glyph> cells_;
  int row_ = 1;
  int column_ = 1;
  bool pendingWrap_ = false;
  bool visible_ = true;
  int foreground_ = 37;
  int background_ = 40;
};

// Whether the terminal shows what the model holds: every glyph in its colour, and the cursor.
// On a terminal of fewer than 25 rows the status rows are its last two, and the text area's
// rows from offset + 1 on fill the rest.
::testing::AssertionResult ShowsTheModel(const ReplayTerminal& terminal, const Screen& screen,
                                         int terminalRows = 25, int offset = 0) {
  // PC colours have blue in bit 0 and red in bit 2, ANSI colours the other way round: PC 1 becomes
  // 4, PC 6 becomes 3.
  constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const int rows = std::min(terminalRows, 25);  // a taller terminal shows the model as it is
  // Gives the terminal row for a model row, or 0 for one out of view. With 24 rows and offset 1,
  // row 24 goes to 23, row 2 to 1 and row 23 to 22, while row 1 is hidden.
  auto shownRow = [&](int row) {
    if (row > 23) return row - 25 + rows;
    return row - offset >= 1 && row - offset <= rows - 2 ? row - offset : 0;
  };
  for (int row = 1; row <= Screen::kRows; ++row) {
    if (shownRow(row) == 0) continue;
    for (int column = 1; column <= Screen::kColumns; ++column) {
      const Cell& cell = screen.At(row, column);
      const ReplayTerminal::Glyph& glyph = terminal.At(shownRow(row), column);
      // The low four bits are the foreground, bits 4 to 6 the background. Attribute 0x1E is 14 on
      // 1, which gives 90 + 3 = 93 and 40 + 4 = 44.
      const int foreground = cell.attribute & 0x0F;
      const int expectedForeground = (foreground >= 8 ? 90 : 30) + kAnsi[foreground & 7];
      const int expectedBackground = 40 + kAnsi[(cell.attribute >> 4) & 7];
      if (glyph.text != Cp437ToUtf8(static_cast<unsigned char>(cell.character)) ||
          glyph.foreground != expectedForeground || glyph.background != expectedBackground) {
        return ::testing::AssertionFailure()
               << "cell " << row << "," << column << " shows " << glyph.text << " in "
               << glyph.foreground << ";" << glyph.background;
      }
    }
  }
  // For a cursor on a hidden row the expected row is 0, and terminal rows count from 1, so a view
  // that loses the cursor fails.
  if (terminal.Row() != shownRow(screen.CursorRow()) ||
      terminal.Column() != screen.CursorColumn() ||
      terminal.CursorVisible() != screen.CursorVisible()) {
    return ::testing::AssertionFailure()
           << "cursor at " << terminal.Row() << "," << terminal.Column() << " instead of "
           << screen.CursorRow() << "," << screen.CursorColumn();
  }
  return ::testing::AssertionSuccess();
}

// A renderer that has already drawn the blank screen, so that the next render shows changes.
struct Rendered {
  Screen screen;
  TerminalRenderer renderer{screen, -1};
  Rendered() { renderer.RenderChanges(); }
};

// The frame hides the cursor, draws 80 * 25 = 2000 blanks from 1;1 on, and puts the cursor back
// before showing it. Counting blanks works because the sequences contain none.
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
  // 14 on 1 is sent as 93;44, and CP437 0xDB as E2 96 88. The glyph leaves the terminal's cursor
  // at 3;11, where the model has it, so no second move follows.
  EXPECT_EQ(r.renderer.RenderChanges(), "\x1b[?25l\x1b[3;10H\x1b[0;93;44m\xE2\x96\x88\x1b[?25h");
  EXPECT_EQ(r.renderer.RenderChanges(), "");
}

TEST(TerminalRenderer, AKeyTypedAtTheCursorIsDrawnAsItsCharacter) {
  Rendered r;
  r.screen.SetColor(15, 0);
  r.screen.MoveCursor(5, 10);
  r.screen.Write("a");
  EXPECT_EQ(r.renderer.RenderChanges(), "\x1b[?25l\x1b[5;10H\x1b[0;97;40ma\x1b[?25h");

  const std::string erase{'\x1d', ' ', '\x1d'};
  struct Step {
    int foreground;
    std::string written;
    std::string sent;
  };
  // The steps build on each other. After the a in column 10 they fill columns 11 to 13. The first
  // erase blanks 13; the double one blanks 12 and 11, which are then drawn from left to right, so
  // the cursor has to go back to 11 afterwards.
  const std::vector<Step> steps = {
      {15, "b", "b"},
      {14, "c", "\x1b[0;93;40mc"},  // a colour change only where the colour changed
      {14, "\xDB", "\xE2\x96\x88"},
      {14, erase, "\b \b"},  // Backspace's erase steps back, draws, steps back
      {14, erase + erase, "\x1b[?25l\x1b[5;11H  \x1b[5;11H\x1b[?25h"},  // a jump: hidden
      {14, "", ""},
  };
  for (const Step& step : steps) {
    r.screen.SetColor(step.foreground, 0);
    r.screen.Write(step.written);
    EXPECT_EQ(r.renderer.RenderChanges(), step.sent) << step.written;
  }
}

// Whether some view of the text area, one that holds the cursor, is what the terminal shows.
::testing::AssertionResult ShowsAViewOfTheModel(const ReplayTerminal& terminal,
                                                const Screen& screen, int terminalRows) {
  ::testing::AssertionResult last = ::testing::AssertionFailure();
  // With 24 rows the offsets 0 and 1 are tried, with 3 rows 0 to 22, with 25 or more just 0. If
  // none fits, the failure text is that of the last offset.
  for (int offset = 0; offset <= 25 - std::min(terminalRows, 25); ++offset) {
    last = ShowsTheModel(terminal, screen, terminalRows, offset);
    if (last) return last;
  }
  return last;
}

// An ASSERT that fails here ends this function but not the test that calls it, so the other sizes
// still run. The seed is fixed, so a failing step can be met again.
void RenderRandomWork(int terminalRows) {
  // Random work on the model, as the door does it: text, erases, line ends that scroll the
  // region, moves, colours, clears, the minutes field. After each render the replayed
  // terminal must show exactly the model.
  std::mt19937 random(20261222);
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  Screen screen;
  TerminalRenderer renderer(screen, -1);
  renderer.SetTerminalSize(terminalRows, 80);
  ReplayTerminal terminal(terminalRows, 80);
  terminal.Feed(renderer.RenderChanges());
  ASSERT_TRUE(ShowsAViewOfTheModel(terminal, screen, terminalRows));
  for (int step = 0; step < 3000; ++step) {
    switch (pick(0, 9)) {
      case 0:
      case 1:
      case 2: {
        std::string text;
        for (int i = pick(1, 12); i > 0; --i) text += static_cast<char>(pick(0x20, 0xFF));
        screen.Write(text);
        break;
      }
      case 3:
        screen.Write(std::string{'\x1d', ' ', '\x1d'});
        break;
      case 4:
        screen.WriteLine(std::string(static_cast<std::size_t>(pick(0, 85)), 'w'));
        break;
      case 5:
        screen.MoveCursor(pick(1, 25), pick(1, 80), pick(0, 3) != 0);
        break;
      case 6:
        screen.SetColor(pick(0, 15), pick(0, 7));
        break;
      case 7:
        if (pick(0, 1) == 0) {
          screen.SetScrollRegion(1, pick(20, 25));
        } else if (pick(0, 5) == 0) {
          screen.ClearRegion();
        }
        break;
      case 8:
        screen.MoveCursor(24, 76, false);
        screen.WriteField5(std::to_string(pick(0, 99999)));
        break;
      default:
        screen.Write(std::string(1, static_cast<char>(pick('a', 'z'))));  // typing
        break;
    }
    if (pick(0, 2) == 0) continue;  // sometimes several changes go out in one render
    terminal.Feed(renderer.RenderChanges());
    ASSERT_TRUE(ShowsAViewOfTheModel(terminal, screen, terminalRows)) << "after step " << step;
  }
}

TEST(TerminalRenderer, WhatTheTerminalShowsIsTheModelAfterEveryRender) {
  // 25 rows fit the model exactly, 40 leave room, 24 and 10 need a moving view, and 3 leave a
  // single text row above the two status rows.
  for (int rows : {25, 40, 24, 10, 3}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    RenderRandomWork(rows);
  }
}

TEST(TerminalRenderer, AShortTerminalKeepsTheStatusRowsOnItsLastTwoRows) {
  Screen screen;
  screen.SetColor(15, 1);
  screen.MoveCursor(24, 2);
  screen.Write("John Doe");
  screen.MoveCursor(25, 2);
  screen.Write("[F2]=User Statistic's");
  screen.SetScrollRegion(1, 23);
  screen.SetColor(14, 0);
  for (int row = 1; row <= 20; ++row) screen.WriteLine("line " + std::to_string(row));
  TerminalRenderer renderer(screen, -1);
  renderer.SetTerminalSize(24, 80);
  ReplayTerminal terminal(24, 80);
  terminal.Feed(renderer.RenderChanges());
  EXPECT_EQ(terminal.RowText(1), "line 1");
  EXPECT_EQ(terminal.RowText(23), " John Doe");
  EXPECT_EQ(terminal.RowText(24), " [F2]=User Statistic's");
  EXPECT_TRUE(ShowsTheModel(terminal, screen, 24, 0));

  // The text reaches the last row of the text area: the view follows the cursor.
  for (int row = 21; row <= 30; ++row) screen.WriteLine("line " + std::to_string(row));
  terminal.Feed(renderer.RenderChanges());
  EXPECT_EQ(terminal.RowText(1), "line 10");
  EXPECT_EQ(terminal.RowText(21), "line 30");
  EXPECT_EQ(terminal.RowText(23), " John Doe");
  EXPECT_TRUE(ShowsTheModel(terminal, screen, 24, 1));

  // A clear brings the cursor to the top, and the view with it.
  screen.ClearRegion();
  screen.Write("title");
  terminal.Feed(renderer.RenderChanges());
  EXPECT_EQ(terminal.RowText(1), "title");
  EXPECT_TRUE(ShowsTheModel(terminal, screen, 24, 0));
}

TEST(TerminalRenderer, ANarrowTerminalIsToldSoAndARestoredOneRedrawnWhole) {
  Screen screen;
  screen.MoveCursor(24, 76);
  screen.Write(" 1440");
  TerminalRenderer renderer(screen, -1);
  renderer.SetTerminalSize(25, 60);
  ReplayTerminal narrow(25, 60);
  narrow.Feed(renderer.RenderChanges());
  // The break after column 60 falls inside the word "terminal", so RowText trims no blank there
  // and the two rows join to the full text.
  EXPECT_EQ(narrow.RowText(1) + narrow.RowText(2),
            "The sysop's screen needs 80 columns and 3 rows; this terminal has 60x25. Make it "
            "larger to see the door.");
  // The five characters before it filled row 24 up to column 80, so this one lands at 25;1. The
  // model keeps it though nothing is sent, and the redraw below shows it.
  screen.Write("x");
  EXPECT_EQ(renderer.RenderChanges(), "");  // said once, nothing drawn over it

  renderer.SetTerminalSize(25, 80);
  ReplayTerminal wide(25, 80);
  wide.Feed("junk");
  const std::string redraw = renderer.RenderChanges();
  wide.Feed(redraw);
  EXPECT_EQ(redraw.substr(0, 8), "\x1b[0m\x1b[2J");
  EXPECT_TRUE(ShowsTheModel(wide, screen));
  EXPECT_EQ(wide.RowText(24).substr(75), " 1440");
  EXPECT_EQ(wide.RowText(25), "x");
}

// Cells go out from the top here, not in the order of writing. The terminal's cursor is at 1;1
// already, so the first glyph needs no move; for the pair at 25;79 the cursor is hidden, moved
// once, coloured once and then brought back to 1;2.
TEST(TerminalRenderer, NeighbouringCellsShareOnePositionAndColour) {
  Rendered r;
  r.screen.MoveCursor(25, 79);
  r.screen.SetColor(15, 1);
  r.screen.Write("ab");
  r.screen.SetColor(12, 1);
  r.screen.MoveCursor(1, 1);
  r.screen.Write("\x81");
  EXPECT_EQ(r.renderer.RenderChanges(),
            "\x1b[0;91;44m\xC3\xBC"  // at the cursor: drawn in place
            "\x1b[?25l\x1b[25;79H\x1b[0;97;44mab\x1b[1;2H\x1b[?25h");
}

// The blank is written in the colour that the cell already has, so only the cursor's step from
// column 2 to 3 is left to send, and that without hiding it.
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
    // A new renderer for each case has last sent 37;40. No case uses that pair, so the colour must
    // appear in the output.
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
  // With the write end closed an empty pipe reads as its end, 0. One byte sent by the renderer
  // would make it 1.
  EXPECT_EQ(read(fds[0], &byte, 1), 0);
  close(fds[0]);
}

// The zero timeout makes poll answer at once, and it takes nothing from the descriptor, so asking
// does not change a later answer.
bool Readable(int fd) {
  pollfd entry{fd, POLLIN, 0};
  return poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN) != 0;
}

TEST(TerminalRenderer, AResizeWakesTheWaitAndTheNextFlushRedrawsWhole) {
  TestPty pty;
  ASSERT_TRUE(pty.Ok());
  Screen screen;
  screen.Write("game");
  TerminalRenderer renderer(screen, pty.Slave());
  EXPECT_EQ(renderer.ResizeDescriptor(), -1);  // nothing drawn, nothing to watch
  renderer.Start();
  ASSERT_TRUE(renderer.Active());
  pty.Shown();
  ASSERT_GE(renderer.ResizeDescriptor(), 0);
  EXPECT_FALSE(Readable(renderer.ResizeDescriptor()));

  // The signal may come just before the wait begins: the descriptor still wakes it.
  ASSERT_EQ(raise(SIGWINCH), 0);
  EXPECT_TRUE(Readable(renderer.ResizeDescriptor()));
  renderer.Flush();
  EXPECT_FALSE(Readable(renderer.ResizeDescriptor()));
  const std::string redraw = pty.Shown();
  EXPECT_THAT(redraw, StartsWith("\x1b[0m\x1b[2J"));
  EXPECT_THAT(redraw, HasSubstr("game"));
  renderer.Finish();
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
  // The renderer's destructor has run at the end of the block, and it shows the cursor before it
  // leaves the alternate screen.
  EXPECT_THAT(pty.Shown(), EndsWith("\x1b[?25h\x1b[?1049l"));
}

// The door's last screen and the way out go together, and the way out only once.
TEST(TerminalRenderer, TheLastChangesAndTheWayOutGoTogether) {
  TestPty pty;
  ASSERT_TRUE(pty.Ok());
  Screen screen;
  {
    TerminalRenderer renderer(screen, pty.Slave());
    renderer.Start();
    pty.Shown();
    screen.MoveCursor(13, 1);
    screen.Write("Bye");
    renderer.FlushAndFinish();
    EXPECT_FALSE(renderer.Active());
    // The changes come first, as in a normal render, then the colour reset, the cursor shown and
    // the alternate screen left.
    EXPECT_EQ(pty.Shown(), "\x1b[?25l\x1b[13;1HBye\x1b[?25h\x1b[0m\x1b[?25h\x1b[?1049l");
  }
  EXPECT_EQ(pty.Shown(), "");
}

}  // namespace
}  // namespace quarrigan
