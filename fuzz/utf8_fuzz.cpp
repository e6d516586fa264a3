// Fuzz target: the UTF-8 that a caller's terminal sends, as any bytes in pieces (the first byte
// sets the piece size); and any CP437 text sent as UTF-8 must decode to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/posix/line_utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quarrigan;
  if (size == 0) return 0;
  const std::size_t piece = data[0] % 5 + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  Utf8LineDecoder decoder;
  std::string decoded;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    decoder.Receive(bytes.substr(at, piece), decoded);
  }

  const std::string sent = Cp437ToUtf8Line(bytes);
  Utf8LineDecoder back;
  std::string returned;
  for (std::size_t at = 0; at < sent.size(); at += piece) {
    back.Receive(std::string_view(sent).substr(at, piece), returned);
  }
  if (returned != bytes) std::abort();
  return 0;
}
