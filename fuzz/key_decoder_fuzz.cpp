// Fuzz target: the local keyboard's decoder on any bytes, fed in pieces (the first byte sets
// the piece size), asking for keys with and without idle input in between.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runtime/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quarrigan;
  if (size == 0) return 0;
  const std::size_t piece = data[0] % 8 + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  KeyDecoder keys;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    keys.Feed(bytes.substr(at, piece));
    while (const auto key = keys.Next(false)) {
      if (key->empty()) std::abort();
    }
  }
  while (const auto key = keys.Next(true)) {
    if (key->empty()) std::abort();
  }
  // Once the input is idle, nothing may stay held.
  if (keys.PendingSequence()) std::abort();
  return 0;
}
