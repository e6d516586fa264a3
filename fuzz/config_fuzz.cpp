// Fuzz target: Quarr.Cfg as any bytes. Reading it may fail only with the door's error numbers.
#include <cstddef>
#include <cstdint>

#include "door/configuration.h"
#include "fuzz/fuzz_door.h"
#include "runtime/endings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quarrigan;
  FuzzDoor rig;
  rig.files.files[kConfigFileName] = FuzzBytes(data, size);
  try {
    ReadDoorConfig(rig.door);
  } catch (const RuntimeFailure&) {
    // A file cut short is refused through the trap.
  }
  return 0;
}
