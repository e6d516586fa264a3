// Dual output to the local console and the caller, and the carrier watch.
#include "term/output.h"

#include "runtime/connection.h"

namespace quarrigan {

namespace {

bool SerialInUse(const TermState& t) { return t.localMode == 0 && t.serialOpen; }

void PrintInColor(TermState& t, int localColor, const std::string& colorText) {
  t.events.Poll();
  t.platform.screen.SetColor(localColor, 0);
  t.ansiPrefix = colorText;
  SendText(t);
}

void PrintTextInColor(TermState& t, std::string_view text, void (*print)(TermState&)) {
  t.outText = text;
  print(t);
}

}  // namespace

void SetAnsiColors(TermState& t) {
  t.colors.blue = "\x1b[1;34;40m";
  t.colors.green = "\x1b[1;32;40m";
  t.colors.cyan = "\x1b[1;36;40m";
  t.colors.red = "\x1b[1;31;40m";
  t.colors.magenta = "\x1b[1;35;40m";
  t.colors.yellow = "\x1b[1;33;40m";
  t.colors.white = "\x1b[1;37;40m";
  // ESC[2J alone leaves the cursor where it was on most of today's terminals; ESC[H homes it,
  // which an ANSI-BBS terminal has done already.
  t.colors.clear = "\x1b[2J\x1b[H";
}

void SetMonoColors(TermState& t) { t.colors = ColorTexts{}; }

void WriteSerial(TermState& t, std::string_view bytes) {
  if (SerialInUse(t) && !bytes.empty()) t.platform.line.Write(bytes);
}

void SendText(TermState& t) {
  t.platform.screen.Write(t.outText);
  CheckCarrier(t);
  if (SerialInUse(t)) {
    WriteSerial(t, t.ansiPrefix);
    WriteSerial(t, t.outText);
  }
  t.outText.clear();
  t.ansiPrefix.clear();
}

void PrintBlue(TermState& t) { PrintInColor(t, kLocalBlue, t.colors.blue); }
void PrintGreen(TermState& t) { PrintInColor(t, kLocalGreen, t.colors.green); }
void PrintCyan(TermState& t) { PrintInColor(t, kLocalCyan, t.colors.cyan); }
void PrintRed(TermState& t) { PrintInColor(t, kLocalRed, t.colors.red); }
void PrintMagenta(TermState& t) { PrintInColor(t, kLocalMagenta, t.colors.magenta); }
void PrintYellow(TermState& t) { PrintInColor(t, kLocalYellow, t.colors.yellow); }
void PrintWhite(TermState& t) { PrintInColor(t, kLocalWhite, t.colors.white); }

void PrintBlue(TermState& t, std::string_view text) { PrintTextInColor(t, text, PrintBlue); }
void PrintGreen(TermState& t, std::string_view text) { PrintTextInColor(t, text, PrintGreen); }
void PrintCyan(TermState& t, std::string_view text) { PrintTextInColor(t, text, PrintCyan); }
void PrintRed(TermState& t, std::string_view text) { PrintTextInColor(t, text, PrintRed); }
void PrintMagenta(TermState& t, std::string_view text) { PrintTextInColor(t, text, PrintMagenta); }
void PrintYellow(TermState& t, std::string_view text) { PrintTextInColor(t, text, PrintYellow); }
void PrintWhite(TermState& t, std::string_view text) { PrintTextInColor(t, text, PrintWhite); }

void SendClear(TermState& t) {
  t.events.Poll();
  t.ansiPrefix = t.colors.clear;
  SendText(t);
}

void NewLine(TermState& t) {
  t.events.Poll();
  Screen& screen = t.platform.screen;
  if (t.echoPending) {
    // A handler interrupted a typed line: repeat its last character rather than end the line.
    t.echoPending = false;
    screen.Write(t.outText);
    if (SerialInUse(t)) {
      WriteSerial(t, t.ansiPrefix);
      t.ansiPrefix.clear();
      WriteSerial(t, t.outText);
      CheckCarrier(t);
    }
  } else {
    screen.WriteLine(t.outText);
    if (SerialInUse(t)) {
      WriteSerial(t, t.ansiPrefix);
      t.ansiPrefix.clear();
      WriteSerial(t, t.outText);
      WriteSerial(t, "\r");
      WriteSerial(t, "\n");
      CheckCarrier(t);
    }
  }
  t.outText.clear();
  t.echoPending = false;
}

void NewLines(TermState& t, int count) {
  for (int i = 0; i < count; ++i) NewLine(t);
}

void WatchLine(TermState& t) {
  if (t.lineLossTaken) return;
  if (t.platform.wait.EndRequested() || (SerialInUse(t) && t.platform.line.Closed())) {
    CheckCarrier(t);
  }
}

bool CarrierPresent(TermState& t) {
  Connection& line = t.platform.line;
  // The modem first: reading its status is what finds a carrier that has just gone.
  Modem* modem = line.ModemLines();
  if (modem != nullptr && !modem->CarrierDetect()) return false;
  return line.IsOpen() && !line.Closed();
}

void CheckCarrier(TermState& t) {
  // The board's request to end (a hang-up signal) is a lost carrier in every mode, local too,
  // so that the result is saved before the board gives up on the door.
  const bool endRequested = !t.lineLossTaken && t.platform.wait.EndRequested();
  if (!endRequested) {
    if (!SerialInUse(t)) return;
    if (CarrierPresent(t)) return;
  }
  t.lineLossTaken = true;
  if (t.platform.trace.On()) {
    t.platform.trace.Line("carrier", endRequested ? "the board asked the door to end (a signal)"
                                                  : "no carrier detect: the caller is gone");
  }
  Screen& screen = t.platform.screen;
  screen.SetScrollRegion(1, Screen::kRows);
  screen.ClearRegion();
  screen.WriteLine("");
  screen.SetColor(kLocalRed, 0);
  screen.WriteLine("Carrier Dropped !!!");
  t.localMode = 1;
  EndVisit(t, ExitReason::kCarrierDropped);
}

void ClearScreens(TermState& t) {
  SendClear(t);
  t.platform.screen.ClearRegion();
}

}  // namespace quarrigan
