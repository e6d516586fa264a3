// Fuzz target: a drop file as any bytes, in each of the formats (the first byte picks one).
// Every field that the door may show or log must come out clean of control bytes and quotes,
// and no field may be longer than the longest a board writes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "door/drop_file.h"
#include "runtime/input_bounds.h"

namespace {

void RequireClean(const std::string& field) {
  if (field.size() > quarrigan::kNameLength) std::abort();
  for (const char c : field) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127 || c == '"') std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quarrigan;
  if (size == 0) return 0;
  static constexpr std::string_view kNames[] = {"CALLINFO.BBS", "DOOR.SYS", "door32.sys",
                                                "DORINFO1.DEF", "chain.txt"};
  const std::string_view name = kNames[data[0] % std::size(kNames)];
  const CallerInfo info =
      ReadDropFile(name, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  for (const std::string* field :
       {&info.name, &info.alias, &info.portText, &info.portName, &info.socketHandle, &info.node,
        &info.displayMode, &info.security, &info.location, &info.timeEntered, &info.password,
        &info.birthDate, &info.phone, &info.uploads, &info.downloads, &info.timesOn, &info.lastCall,
        &info.userNumber}) {
    RequireClean(*field);
  }
  for (const std::string* field :
       {&info.speedCode, &info.connectionSpeed, &info.dataBits, &info.minutesLeft}) {
    if (field->size() > kShortFieldLength) std::abort();
  }
  return 0;
}
