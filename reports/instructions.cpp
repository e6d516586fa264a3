// Instructions viewer.
#include "reports/instructions.h"

#include "runtime/input_bounds.h"
#include "runtime/text.h"
#include "term/line_editor.h"
#include "term/output.h"

namespace quarrigan {

namespace {

using PrintRoutine = void (*)(TermState&);

// Codes are compared as text. Null for any other code makes ShowInstructions print an empty row
// instead.
PrintRoutine RoutineForColorCode(const std::string& code) {
  if (code == "10") return PrintGreen;
  if (code == "11") return PrintCyan;
  if (code == "12") return PrintRed;
  if (code == "14") return PrintYellow;
  if (code == "15") return PrintWhite;
  return nullptr;
}

}  // namespace

void ShowInstructions(Door& d) {
  ClearScreens(d);
  TextReader reader(d.platform.files.ReadFile(kInstructionsFileName, kInstructionsLimit),
                    kInstructionsFileName);
  while (!reader.AtEnd()) {
    std::string text = reader.ReadItem();
    // Read before the test for "@", so a page break uses up its colour item too and the pairs stay
    // in step.
    const std::string colorCode = reader.ReadItem();
    if (text == "@") {
      PressEnter(d);
      ClearScreens(d);
    } else if (PrintRoutine print = RoutineForColorCode(colorCode)) {
      // The routine takes only the terminal state, so the text must be in outText before the call.
      d.outText = std::move(text);
      print(d);
      NewLine(d);
    } else {
      NewLine(d);
    }
  }
  PressEnter(d);
}

}  // namespace quarrigan
