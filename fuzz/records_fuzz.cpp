// Fuzz target: the record and line reader under every file the door reads, the number
// conversion of its items, and the device text built from a drop file's speed and port.
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/endings.h"
#include "runtime/posix/device_text.h"
#include "runtime/text.h"

namespace {

using namespace quarrigan;

void ReadEverything(const std::string& contents, bool byItems) {
  TextReader reader(contents);
  try {
    while (!reader.AtEnd()) {
      const std::string part = byItems ? reader.ReadItem() : reader.ReadLine();
      (void)RoundHalfEven(TextNumber(part));
      (void)ClampToInt32(Floor(TextNumber(part)));
    }
  } catch (const RuntimeFailure&) {
    // Reading past the end is the one failure a reader may report.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  ReadEverything(bytes, false);
  ReadEverything(bytes, true);
  (void)CleanCallerName(bytes);
  try {
    (void)ParseDeviceText(bytes);
  } catch (const RuntimeFailure&) {
    // A device text that cannot be used is refused with its error number.
  }
  return 0;
}
