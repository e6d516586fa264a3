// The line input editor.
#include "term/line_editor.h"

#include <algorithm>
#include <optional>

#include "runtime/keys.h"
#include "term/output.h"

namespace quarrigan {

namespace {

// Minute ticks without a completed line after which the visit ends.
constexpr int kNoInputMinutes = 3;

[[noreturn]] void GiveUpForNoInput(TermState& t) {
  NewLines(t, 2);
  PrintWhite(t, "No input in ");
  PrintRed(t, "3");
  PrintWhite(t, " minutes! ");
  NewLine(t);
  EndVisit(t, ExitReason::kNoInput);
}

// The next key: a stacked answer first, then the local keyboard, then the caller's line.
std::string NextKey(TermState& t) {
  if (!t.typeAhead.empty()) {
    std::string key(1, t.typeAhead.front());
    t.typeAhead.erase(0, 1);
    return key;
  }
  CheckCarrier(t);
  std::string key = t.events.TakeKey();
  if (!key.empty() || t.localMode != 0 || !t.serialOpen) return key;
  // The bytes of a terminal's key sequence are read on in the same pass: they are no key.
  while (t.callerInput.Waiting(t.platform.line)) {
    const std::optional<char> callerKey =
        t.callerKeys.Take(t.callerInput.Take(), t.platform.clock.Now());
    if (callerKey) return std::string(1, *callerKey);
  }
  return key;
}

// An echo goes out at once, unless more keys are already here to be echoed with it.
void SendEcho(TermState& t) {
  if (!t.typeAhead.empty() || t.events.HasQueuedKeys()) return;
  if (t.localMode == 0 && t.serialOpen && t.callerInput.Waiting(t.platform.line)) return;
  t.platform.wait.SendOutput();
}

void SplitStackedAnswers(TermState& t) {
  std::size_t semicolon = t.inputText.find(';');
  if (semicolon == std::string::npos) return;
  t.typeAhead += t.inputText.substr(semicolon + 1);
  t.inputText.resize(semicolon);
  std::replace(t.typeAhead.begin(), t.typeAhead.end(), ';', kEnter);
  t.typeAhead += kEnter;
}

}  // namespace

void WaitForInput(TermState& t, bool watchSerial) {
  t.platform.wait.WaitForInput(t.events.NextDeadline(), watchSerial);
}

void ReadLine(TermState& t) {
  t.inputText.clear();
  const int noInputMark = t.minutesLeft;
  for (;;) {
    t.events.Poll();
    // Counted as "at least", so that a tick taken while a handler held the editor up cannot
    // step past the limit unseen.
    if (noInputMark - t.minutesLeft >= kNoInputMinutes) GiveUpForNoInput(t);

    std::string key = NextKey(t);
    if (key.empty()) {
      WaitForInput(t, t.localMode == 0 && t.serialOpen);
      continue;
    }
    const unsigned char code = static_cast<unsigned char>(key.front());
    if (code == kEnter) {
      t.echoPending = false;
      t.outText.clear();
      NewLine(t);
      SplitStackedAnswers(t);
      t.echoPending = false;
      t.outText.clear();
      t.ansiPrefix.clear();
      return;
    }
    if (code == kBackspace || code == kBell) {
      if (t.inputText.empty()) continue;
      t.inputText.pop_back();
      t.platform.screen.Write(t.localErase);
      WriteSerial(t, t.remoteErase);
      SendEcho(t);
      continue;
    }
    if (code < 32) continue;  // other control codes and extended keys

    t.platform.screen.Write(key);
    WriteSerial(t, key);
    if (t.inputText.size() < kMaxInputLength) {  // past it, echoed but not stored
      t.inputText += key;
      t.outText = key;
      t.echoPending = true;
      CheckCarrier(t);
    }
    SendEcho(t);
  }
}

void PressEnter(TermState& t) {
  PrintYellow(t, "Press [");
  PrintRed(t, "ENTER");
  PrintYellow(t, "] to continue...");
  ReadLine(t);
}

}  // namespace quarrigan
