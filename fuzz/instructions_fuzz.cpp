// Fuzz target: Quarr.txt as any bytes, shown page by page on the local console.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_door.h"
#include "reports/instructions.h"
#include "runtime/endings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quarrigan;
  FuzzDoor rig;
  const std::string contents = FuzzBytes(data, size);
  rig.files.files[kInstructionsFileName] = contents;
  // One Enter for every page break the file could hold, and one for the last page.
  const auto pages = std::count(contents.begin(), contents.end(), '@') + 1;
  rig.keyboard.TypeAt(Millis{0}, std::string(static_cast<std::size_t>(pages), '\r'));
  try {
    ShowInstructions(rig.door);
  } catch (const RuntimeFailure&) {
    // A record cut short is refused through the trap.
  } catch (const DoorExit&) {
  } catch (const WaitForever&) {
  }
  return 0;
}
