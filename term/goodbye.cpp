// The goodbye banner.
#include "term/goodbye.h"

#include <array>

#include "term/output.h"

namespace quarrigan {

namespace {

struct Piece {
  void (*print)(TermState&, std::string_view);
  int localColor;  // what print shows on the sysop's screen
  const char* text;
};

// The closing line before the board's name, which follows in white.
constexpr std::array<Piece, 3> kClosing = {{
    {PrintCyan, kLocalCyan, "Closing the "},
    {PrintRed, kLocalRed, "WILDCAT!"},
    {PrintCyan, kLocalCyan, " Door and Returning to "},
}};

}  // namespace

void SayGoodbye(TermState& t) {
  NewLine(t);
  for (const Piece& piece : kClosing) piece.print(t, piece.text);
  PrintWhite(t, t.bbsName);
  NewLine(t);
  PrintMagenta(t, "Please Wait...");
  NewLine(t);
  PrintYellow(t);
  NewLine(t);
}

void ShowClosingLine(Screen& screen, const std::string& bbsName) {
  for (const Piece& piece : kClosing) {
    screen.SetColor(piece.localColor, 0);
    screen.Write(piece.text);
  }
  screen.SetColor(kLocalWhite, 0);
  screen.WriteLine(bbsName);
}

}  // namespace quarrigan
