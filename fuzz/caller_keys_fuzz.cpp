// Fuzz target: the bytes a caller's terminal sends, taken as the editor and the chat take them,
// with the time between bytes from the input (a zero bit of the first byte's pattern: at once;
// a one bit: later than any terminal splits a key). No ESC or DEL may ever come out as a key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "term/caller_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quarrigan;
  if (size == 0) return 0;
  const unsigned pattern = data[0];
  CallerKeys keys;
  Millis now{0};
  for (std::size_t i = 1; i < size; ++i) {
    if ((pattern >> (i % 8)) & 1U) now += CallerKeys::kSequenceGap + Millis{1};
    const auto key = keys.Take(static_cast<char>(data[i]), now);
    if (key && (*key == '\x1b' || *key == '\x7f')) std::abort();
  }
  return 0;
}
