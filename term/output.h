// Everything the door says goes to the local console and, unless in local mode, to the caller.
// The routines print outText and leave it empty; a lost carrier ends the visit.
#pragma once

#include "term/term_state.h"

namespace quarrigan {

// The sysop's screen colours of the colour routines, on background 0.
inline constexpr int kLocalBlue = 9;
inline constexpr int kLocalGreen = 10;
inline constexpr int kLocalCyan = 11;
inline constexpr int kLocalRed = 12;
inline constexpr int kLocalMagenta = 13;
inline constexpr int kLocalYellow = 14;
inline constexpr int kLocalWhite = 15;

void SetAnsiColors(TermState& t);
void SetMonoColors(TermState& t);

void PrintBlue(TermState& t);
void PrintGreen(TermState& t);
void PrintCyan(TermState& t);
void PrintRed(TermState& t);
void PrintMagenta(TermState& t);
void PrintYellow(TermState& t);
void PrintWhite(TermState& t);
// Clears the caller's screen (colour mode only); the local screen is the caller's to clear.
void SendClear(TermState& t);
// Prints outText and ends the line on both sides (see echoPending).
void NewLine(TermState& t);

// The common sender behind the colour routines.
void SendText(TermState& t);

// Returns when in local mode or the carrier is there; otherwise ends the visit (reason 8).
void CheckCarrier(TermState& t);

// The caller is still there: the modem's carrier detect where the line has a modem, and a
// connection whose far end has not gone.
bool CarrierPresent(TermState& t);

// SendClear, then clear the local text area.
void ClearScreens(TermState& t);

// Writes to the caller's line when it is open and the door is not in local mode.
void WriteSerial(TermState& t, std::string_view bytes);

// Shorthands for the screens' scripts: put the text into outText and print it.
void PrintBlue(TermState& t, std::string_view text);
void PrintGreen(TermState& t, std::string_view text);
void PrintCyan(TermState& t, std::string_view text);
void PrintRed(TermState& t, std::string_view text);
void PrintMagenta(TermState& t, std::string_view text);
void PrintYellow(TermState& t, std::string_view text);
void PrintWhite(TermState& t, std::string_view text);
// NewLine, the given number of times.
void NewLines(TermState& t, int count);

}  // namespace quarrigan
