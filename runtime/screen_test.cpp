// The console model: wrapping, scrolling in a region, cursor codes, fields and colours.
#include "runtime/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quarrigan {
namespace {

// Drives a Screen through its public calls and compares rows, attributes, cursor and versions with
// the expected ones. A new screen has all 25 rows as its scroll region, so tests that keep it
// scroll at row 25; those that start from WithStatusRows scroll at row 23 and can check that rows
// 24 and 25 stay. Rows and columns count from 1 but substr offsets from 0, so column 76 is offset
// 75.
constexpr char kOneLeft = 29;
// Steps back onto the last character, overwrites it with a blank, which moves the cursor right
// again, and steps back once more.
const std::string kEraseLast{kOneLeft, ' ', kOneLeft};

std::string Repeat(char c, int count) { return std::string(static_cast<std::size_t>(count), c); }

// Rows 24 and 25 as the status area leaves them, the text area as the scroll region.
Screen WithStatusRows() {
  Screen screen;
  screen.SetColor(15, 1);
  screen.MoveCursor(24, 1);
  screen.Write("status");
  screen.MoveCursor(25, 1);
  screen.Write("keys");
  // Set after the status rows are drawn: the cursor is then on row 25, outside the region, and so
  // goes to row 1, column 1.
  screen.SetScrollRegion(1, 23);
  screen.SetColor(14, 0);
  return screen;
}

// The 80th glyph is stored but the cursor stays on it; the 81st first starts row 2, then lands in
// its column 1.
TEST(ScreenWrap, WritingColumn80LeavesTheWrapPendingUntilTheNextGlyph) {
  Screen screen;
  screen.Write(Repeat('a', 80));
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 80);
  EXPECT_EQ(screen.TrimmedRowText(2), "");

  screen.Write("b");
  EXPECT_EQ(screen.TrimmedRowText(2), "b");
  EXPECT_EQ(screen.CursorRow(), 2);
  EXPECT_EQ(screen.CursorColumn(), 2);
}

TEST(ScreenWrap, NewRowWithTheWrapPendingMovesDownOnce) {
  for (std::string end : {"\r", "\n"}) {
    Screen screen;
    screen.MoveCursor(3, 1);
    // The line end uses up the pending wrap. If both moved the cursor, y would land on row 5
    // instead of row 4.
    screen.Write(Repeat('x', 80) + end + "y");
    EXPECT_EQ(screen.TrimmedRowText(4), "y") << int(end[0]);
    EXPECT_EQ(screen.TrimmedRowText(5), "") << int(end[0]);
  }
}

TEST(ScreenWrap, FillingTheBottomRowDoesNotScroll) {
  Screen screen;
  screen.Write("top");
  screen.SetColor(15, 1);
  screen.MoveCursor(25, 1);
  // Row 25 is the region's bottom here, so wrapping at once after column 80 would scroll "top"
  // away.
  screen.Write(Repeat(' ', 80));
  EXPECT_EQ(screen.TrimmedRowText(1), "top");
  EXPECT_EQ(screen.CursorRow(), 25);
  EXPECT_EQ(screen.CursorColumn(), 80);
  EXPECT_EQ(screen.AttributeAt(25, 80), MakeAttribute(15, 1));
}

TEST(ScreenWrap, StatusRowEndedInColumn80GoesToTheNextRowWithoutScrolling) {
  Screen screen;
  screen.Write("top");
  screen.MoveCursor(24, 76);
  // Five characters from column 76 end exactly in column 80. The line end then moves from row 24
  // to 25, which needs no scroll because row 24 is not the region's bottom.
  screen.WriteLine(" 997 ");
  EXPECT_EQ(screen.CursorRow(), 25);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.TrimmedRowText(1), "top");
  EXPECT_EQ(screen.RowText(24).substr(75), " 997 ");
}

TEST(ScreenWrap, HeldRowsDropWhatPassesTheLastColumnAndNeverScroll) {
  Screen screen;
  screen.Write("top");
  screen.HoldRows(true);
  screen.MoveCursor(24, 76);
  // Columns 76 to 80 take " 3276"; the last 7 and the blank are dropped. The line end still moves
  // down, since holding stops a row change only on the region's bottom row.
  screen.WriteLine(" 32767 ");
  EXPECT_EQ(screen.RowText(24).substr(75), " 3276");
  EXPECT_EQ(screen.TrimmedRowText(25), "");
  EXPECT_EQ(screen.CursorRow(), 25);
  screen.Write(Repeat('k', 82));
  // On the bottom row a held line end brings the cursor back to column 1 and clears the wrap, but
  // neither moves down nor scrolls.
  screen.WriteLine("");
  EXPECT_EQ(screen.RowText(25), Repeat('k', 80));
  EXPECT_EQ(screen.CursorRow(), 25);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.TrimmedRowText(1), "top");

  // Released, the same writes wrap and scroll again.
  screen.HoldRows(false);
  screen.MoveCursor(25, 80);
  // The a fills column 80 and the b wraps, which scrolls the whole screen: "top" leaves row 1 and
  // b stands alone on row 25.
  screen.Write("ab");
  EXPECT_EQ(screen.TrimmedRowText(25), "b");
  EXPECT_EQ(screen.TrimmedRowText(1), "");
}

TEST(ScreenScroll, TextAreaScrollsAndLeavesTheStatusRows) {
  Screen screen = WithStatusRows();
  screen.MoveCursor(1, 1);
  for (int line = 1; line <= 24; ++line) screen.WriteLine("line " + std::to_string(line));

  EXPECT_EQ(screen.TrimmedRowText(1), "line 3");
  EXPECT_EQ(screen.TrimmedRowText(22), "line 24");
  EXPECT_EQ(screen.TrimmedRowText(23), "");
  EXPECT_EQ(screen.AttributeAt(23, 40), MakeAttribute(14, 0));  // new row in the current colour
  EXPECT_EQ(screen.TrimmedRowText(24), "status");
  EXPECT_EQ(screen.TrimmedRowText(25), "keys");
  // "status" covers columns 1 to 6 only, so column 80 still has the attribute of a new screen.
  EXPECT_EQ(screen.AttributeAt(24, 80), MakeAttribute(7, 0));
  EXPECT_EQ(screen.AttributeAt(24, 1), MakeAttribute(15, 1));
  EXPECT_EQ(screen.CursorRow(), 23);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST(ScreenScroll, WrapAtTheRegionBottomScrollsTheRegionOnly) {
  Screen screen = WithStatusRows();
  screen.MoveCursor(1, 1);
  screen.Write("first");
  screen.MoveCursor(23, 1);
  // The 81st z wraps on row 23 and scrolls the region by one: the full row goes to 22 and "first"
  // is pushed off row 1.
  screen.Write(Repeat('z', 81));
  EXPECT_EQ(screen.TrimmedRowText(22), Repeat('z', 80));
  EXPECT_EQ(screen.TrimmedRowText(23), "z");
  EXPECT_EQ(screen.TrimmedRowText(1), "");
  EXPECT_EQ(screen.TrimmedRowText(24), "status");
}

TEST(ScreenScroll, NewRowBelowTheRegionMovesDownWithoutScrolling) {
  Screen screen = WithStatusRows();
  screen.MoveCursor(1, 1);
  screen.Write("first");
  screen.MoveCursor(24, 10);
  // Row 24 lies below the region, so the first line end goes to row 25; the second finds no row
  // further down and stays there.
  screen.Write("\r");
  EXPECT_EQ(screen.CursorRow(), 25);
  EXPECT_EQ(screen.CursorColumn(), 1);
  screen.Write("\r");
  EXPECT_EQ(screen.CursorRow(), 25);
  EXPECT_EQ(screen.TrimmedRowText(1), "first");
  EXPECT_EQ(screen.TrimmedRowText(24), "status");
}

TEST(ScreenCodes, BackspaceEraseSequenceBlanksTheLastCharacter) {
  Screen screen;
  screen.Write("abc");
  // The cursor goes from column 4 to 3, the blank takes it to 4, and the second step left ends on
  // 3.
  screen.Write(kEraseLast);
  EXPECT_EQ(screen.TrimmedRowText(1), "ab");
  EXPECT_EQ(screen.CursorColumn(), 3);

  screen.MoveCursor(2, 1);
  // Steps left stop at column 1 and do not go back to the row above.
  screen.Write(std::string{kOneLeft, kOneLeft});
  EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST(ScreenCodes, BackspaceEraseInColumn80BlanksThatCell) {
  Screen screen;
  screen.Write(Repeat('a', 80));
  // The first step left only cancels the wrap, so the blank lands in column 80 and sets the wrap
  // again; the second step cancels that one.
  screen.Write(kEraseLast);
  EXPECT_EQ(screen.TrimmedRowText(1), Repeat('a', 79));
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 80);
  EXPECT_EQ(screen.TrimmedRowText(2), "");
}

TEST(ScreenCodes, BellWritesNothingAndOtherControlCodesAreGlyphs) {
  Screen screen;
  // Seven codes go in and six are stored, as the bell takes no cell; the cursor ends on column 7.
  screen.Write(std::string{'a', 7, 'b', 1, 27, 9, 'c'});
  EXPECT_EQ(screen.TrimmedRowText(1), (std::string{'a', 'b', 1, 27, 9, 'c'}));
  EXPECT_EQ(screen.CursorColumn(), 7);
}

TEST(ScreenRegion, ClearRegionBlanksTheTextAreaOnlyInTheCurrentColour) {
  Screen screen = WithStatusRows();
  screen.MoveCursor(5, 5);
  screen.Write("text");
  screen.SetColor(7, 4);
  screen.ClearRegion();
  EXPECT_EQ(screen.TrimmedRowText(5), "");
  EXPECT_EQ(screen.AttributeAt(1, 1), MakeAttribute(7, 4));
  EXPECT_EQ(screen.AttributeAt(23, 80), MakeAttribute(7, 4));
  EXPECT_EQ(screen.TrimmedRowText(24), "status");
  EXPECT_EQ(screen.AttributeAt(24, 1), MakeAttribute(15, 1));
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST(ScreenRegion, ClearRegionDropsAPendingWrap) {
  Screen screen;
  screen.SetScrollRegion(3, 10);
  screen.MoveCursor(3, 1);
  screen.Write(Repeat('a', 80));
  // If the wrap outlived the clearing, the b would start a new row first and land on row 4.
  screen.ClearRegion();
  screen.Write("b");
  EXPECT_EQ(screen.TrimmedRowText(3), "b");
}

TEST(ScreenRegion, SetScrollRegionMovesAnOutsideCursorToItsTop) {
  Screen screen;
  screen.MoveCursor(24, 30);
  screen.SetScrollRegion(1, 23);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 1);

  screen.MoveCursor(12, 30);
  // Row 12 is inside the new region, so the cursor keeps its row and its column.
  screen.SetScrollRegion(1, 24);
  EXPECT_EQ(screen.CursorRow(), 12);
  EXPECT_EQ(screen.CursorColumn(), 30);
  EXPECT_EQ(screen.RegionTop(), 1);
  EXPECT_EQ(screen.RegionBottom(), 24);
}

TEST(ScreenCursor, MoveCursorKeepsOmittedValuesAndClamps) {
  Screen screen;
  screen.MoveCursor(10, 20);
  screen.MoveCursor(std::nullopt, 5, false);
  EXPECT_EQ(screen.CursorRow(), 10);
  EXPECT_EQ(screen.CursorColumn(), 5);
  EXPECT_FALSE(screen.CursorVisible());
  screen.MoveCursor(3, std::nullopt);
  EXPECT_EQ(screen.CursorRow(), 3);
  EXPECT_EQ(screen.CursorColumn(), 5);
  EXPECT_FALSE(screen.CursorVisible());
  screen.MoveCursor(99, -4, true);
  EXPECT_EQ(screen.CursorRow(), 25);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_TRUE(screen.CursorVisible());
}

TEST(ScreenField, WriteField5CutsOrPadsToFiveColumns) {
  struct Case {
    std::string text;
    std::string shown;
  };
  for (const Case& c : {Case{" 57", " 57  "}, Case{" 100000", " 1000"}, Case{"", "     "},
                        Case{"12345", "12345"}}) {
    Screen screen;
    // The background of # shows the field's edges: it covers columns 2 to 6, so column 1 and
    // columns 7 and 8 must keep theirs.
    screen.Write(Repeat('#', 12));
    screen.MoveCursor(1, 2);
    screen.WriteField5(c.text);
    EXPECT_EQ(screen.RowText(1).substr(0, 8), "#" + c.shown + "##") << c.text;
    EXPECT_EQ(screen.CursorColumn(), 7) << c.text;
  }
}

TEST(ScreenColour, CellsTakeTheCurrentAttribute) {
  Screen screen;
  screen.Write("0");  // a new screen writes light grey on black
  screen.SetColor(15, 1);
  screen.Write("a");
  screen.SetColor(12);  // background stays blue
  screen.Write("b");
  screen.SetColor(9, 0);
  screen.Write("c");
  EXPECT_EQ(screen.At(1, 1), (Cell{'0', 0x07}));
  EXPECT_EQ(screen.AttributeAt(1, 2), 0x1F);
  EXPECT_EQ(screen.AttributeAt(1, 3), 0x1C);
  EXPECT_EQ(screen.AttributeAt(1, 4), 0x09);
  // Column 5 was not written, so it keeps its initial attribute whatever the current colour is.
  EXPECT_EQ(screen.AttributeAt(1, 5), 0x07);
  EXPECT_EQ(screen.At(1, 3), (Cell{'b', 0x1C}));
}

TEST(ScreenVersion, EveryChangeBumpsTheVersion) {
  Screen screen;
  std::uint64_t last = screen.Version();
  // Stores the version it has just seen, so each check covers only the calls made since the check
  // before.
  auto changed = [&] {
    const bool bumped = screen.Version() != last;
    last = screen.Version();
    return bumped;
  };
  screen.Write("a");
  EXPECT_TRUE(changed());
  // Hiding the cursor alters no cell, yet a renderer has to learn of it.
  screen.MoveCursor(std::nullopt, std::nullopt, false);
  EXPECT_TRUE(changed());
  screen.SetColor(3);
  EXPECT_TRUE(changed());
  screen.ClearRegion();
  EXPECT_TRUE(changed());
  screen.RowText(1);
  screen.AttributeAt(1, 1);
  EXPECT_FALSE(changed());
}

// A renderer draws only rows whose version moved: every way of changing a cell must move it.
TEST(ScreenVersion, ARowWithAChangedCellHasANewRowVersion) {
  const std::vector<std::pair<std::string, std::function<void(Screen&)>>> changes = {
      {"write", [](Screen& s) { s.Write("abc"); }},
      {"wrap",
       [](Screen& s) {
         // The a and b fill columns 79 and 80 and the c wraps, so rows 3 and 4 both change.
         s.MoveCursor(3, 79);
         s.Write("abc");
       }},
      {"erase", [](Screen& s) { s.Write(kEraseLast); }},
      {"scroll",
       [](Screen& s) {
         s.SetScrollRegion(1, 23);
         s.MoveCursor(23, 1);
         s.WriteLine("");
       }},
      {"clear",
       [](Screen& s) {
         s.SetColor(14, 1);
         s.ClearRegion();
       }},
      {"field",
       [](Screen& s) {
         s.MoveCursor(24, 76);
         s.WriteField5("12");
       }},
      {"put",
       [](Screen& s) {
         s.PutCell(25, 80, Cell{'z', 0x1F});
       }},
  };
  for (const auto& [name, change] : changes) {
    Screen screen;
    for (int row = 1; row <= Screen::kRows; ++row) {
      screen.MoveCursor(row, 1);
      // Row n holds n letters, so no two rows are alike and a scroll changes the content of each
      // row in the region.
      screen.Write(std::string(static_cast<std::size_t>(row), 'r'));
    }
    // Just past the five letters of row 5, so that the erase case has a letter to blank.
    screen.MoveCursor(5, 6);
    const Screen before = screen;
    change(screen);
    int rowsChanged = 0;
    for (int row = 1; row <= Screen::kRows; ++row) {
      // Rows with equal cells are skipped: a version may move without a visible change, but not
      // the other way round.
      if (std::equal(screen.Row(row).begin(), screen.Row(row).end(), before.Row(row).begin())) {
        continue;
      }
      ++rowsChanged;
      EXPECT_NE(screen.RowVersion(row), before.RowVersion(row)) << name << ", row " << row;
    }
    // Without this, a case that altered no cell would pass with nothing compared.
    EXPECT_GT(rowsChanged, 0) << name;
  }
}

}  // namespace
}  // namespace quarrigan
