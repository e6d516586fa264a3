// Fuzz target: the telnet filter on any bytes from the client, split at any points (the first
// byte sets the piece size). Every answer is one whole option command; data escaped for sending
// must come back as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/posix/telnet_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quarrigan;
  if (size == 0) return 0;
  const std::size_t piece = data[0] % 16 + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  TelnetFilter filter;
  std::string received;
  std::string replies;
  (void)filter.Greeting();
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    filter.Receive(bytes.substr(at, piece), received, replies);
  }

  if (replies.size() % 3 != 0) std::abort();
  for (std::size_t at = 0; at < replies.size(); at += 3) {
    const auto iac = static_cast<unsigned char>(replies[at]);
    const auto verb = static_cast<unsigned char>(replies[at + 1]);
    if (iac != 255 || verb < 251 || verb > 254) std::abort();  // WILL, WONT, DO, DONT
  }

  // A NUL after CR is dropped on the way in, so only data without CR round-trips exactly.
  if (bytes.find('\r') == std::string_view::npos) {
    TelnetFilter fresh;
    std::string back;
    std::string ignored;
    const std::string escaped = TelnetFilter::Escape(bytes);
    for (std::size_t at = 0; at < escaped.size(); at += piece) {
      fresh.Receive(std::string_view(escaped).substr(at, piece), back, ignored);
    }
    if (back != bytes) std::abort();
  }
  return 0;
}
