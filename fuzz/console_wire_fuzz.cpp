// Fuzz target: the messages between a visit and a sysop's console program, as any bytes: framed
// in pieces (the first byte sets the piece size), and as a screen's changes and a visit's
// summary. A frame the door encodes must read back whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/console_wire.h"
#include "runtime/screen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quarrigan;
  if (size == 0) return 0;
  const std::size_t piece = data[0] % 32 + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  FrameReader reader;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    reader.Add(bytes.substr(at, piece));
    while (reader.Next()) {
    }
  }

  Screen mirror;
  (void)ApplyScreenChanges(bytes, mirror);
  (void)DecodeSummary(bytes);

  const char kind = bytes.empty() ? wire::kKey : bytes[0];
  const std::string_view payload = bytes.empty() ? bytes : bytes.substr(1);
  FrameReader back;
  back.Add(EncodeFrame(kind, payload));
  const auto frame = back.Next();
  if (!frame || frame->kind != kind || frame->payload != payload || back.Held() != 0) {
    std::abort();
  }
  return 0;
}
