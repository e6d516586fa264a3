// The terminal side of the door-wide state: the platform, the events, the shared text buffers
// and the fields that the output, input and status routines read and set.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "runtime/endings.h"
#include "runtime/events.h"
#include "runtime/platform.h"
#include "term/caller_input.h"
#include "term/caller_keys.h"
#include "term/exit_reason.h"

namespace quarrigan {

// The colour texts sent in front of a caller's text; all empty for a mono caller.
struct ColorTexts {
  std::string blue, green, cyan, red, magenta, yellow, white, clear;
};

struct TermState;

// The event points' look at the caller's line and at the board's request to end (output.cpp).
void WatchLine(TermState& t);

struct TermState {
  explicit TermState(Platform& platformServices)
      : platform(platformServices), events(platformServices.keyboard, platformServices.clock) {
    events.SetLineWatch([this] { WatchLine(*this); });
  }
  TermState(const TermState&) = delete;
  TermState& operator=(const TermState&) = delete;

  Platform& platform;
  Events events;

  // Pending output: the text to print next and the colour text to send in front of it.
  std::string outText;
  std::string ansiPrefix;
  bool echoPending = false;  // the editor holds a partly typed line; outText is its last key
  ColorTexts colors;

  // Input: the answer of the last line, and stacked answers still to be "typed".
  std::string inputText;
  std::string typeAhead;
  CallerInput callerInput;  // received from the caller, not yet taken
  CallerKeys callerKeys;    // what the caller's terminal sends, sequences dropped

  std::int16_t localMode = 0;  // 1: the local console only, no carrier test
  bool lineLossTaken = false;  // a lost carrier or the board's end request became the ending
  bool serialOpen = false;     // start-up has opened the caller's line
  std::uint16_t modemControlPort = 0;
  std::uint16_t modemStatusPort = 0;
  std::int16_t minutesLeft = 0;
  ExitReason exitReason = ExitReason::kFailure;

  std::string titleText;
  std::string versionText;
  std::string localErase;
  std::string remoteErase;
  std::string userName;
  std::string bbsName;
  std::string lineSpeedText;

  // What the visit is doing ("menu", "turn 3", "chat"...) and since when, for the sysop's
  // listing of the running visits.
  std::string doing;
  std::string doingSince;
  // Told whenever doing changes, for a report that cannot read it when it is needed (a crash).
  std::function<void(const std::string&)> doingChanged;
};

inline void SetDoing(TermState& t, std::string what, std::string since) {
  t.doing = std::move(what);
  t.doingSince = std::move(since);
  if (t.doingChanged) t.doingChanged(t.doing);
}

inline void SetDoing(TermState& t, std::string what) {
  if (t.doing == what) return;
  SetDoing(t, std::move(what), t.platform.clock.TimeText());
}

// What a handler is doing, for as long as it runs: the interrupted activity is shown again
// when it returns or an ending unwinds it.
class DoingScope {
 public:
  DoingScope(TermState& t, std::string what)
      : terminal_(t), doingBefore_(t.doing), sinceBefore_(t.doingSince) {
    SetDoing(t, std::move(what));
  }
  ~DoingScope() { SetDoing(terminal_, std::move(doingBefore_), std::move(sinceBefore_)); }
  DoingScope(const DoingScope&) = delete;
  DoingScope& operator=(const DoingScope&) = delete;

 private:
  TermState& terminal_;
  std::string doingBefore_;
  std::string sinceBefore_;
};

// Every ending of a visit: the reason is set and the exit path takes over from whatever ran.
[[noreturn]] inline void EndVisit(TermState& t, ExitReason reason) {
  t.exitReason = reason;
  throw DoorExit{};
}

}  // namespace quarrigan
