// Fuzz target: the door's readers of files and lines that others write (records, lines,
// device texts, terminal keys, telnet), fed any bytes. They must never crash or hang.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/endings.h"
#include "runtime/key_decoder.h"
#include "runtime/posix/device_text.h"
#include "runtime/posix/telnet_filter.h"
#include "runtime/text.h"

namespace {

using namespace quarrigan;

void ReadEverything(const std::string& contents, bool byItems) {
  TextReader reader(contents);
  try {
    while (!reader.AtEnd()) {
      const std::string part = byItems ? reader.ReadItem() : reader.ReadLine();
      (void)TextNumber(part);
      (void)RoundHalfEven(TextNumber(part));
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
  try {
    (void)ParseDeviceText(bytes);
  } catch (const RuntimeFailure&) {
    // A device text that cannot be used is refused with its error number.
  }
  KeyDecoder keys;
  keys.Feed(bytes);
  while (keys.Next(true)) {
  }
  TelnetFilter telnet;
  std::string received;
  std::string replies;
  telnet.Receive(bytes, received, replies);
  return 0;
}
