// CP437 to UTF-8 for bytes going out, and a small UTF-8 decoder for bytes coming in.
#include "runtime/posix/line_utf8.h"

#include "runtime/cp437.h"

namespace quarrigan {

std::string Cp437ToUtf8Line(std::string_view text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (const char c : text) {
    // Where plain char is signed, 0x82 would be negative and pass for ASCII in the comparison
    // below.
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x80) {
      utf8 += c;
    } else {
      utf8 += Cp437ToUtf8(code);
    }
  }
  return utf8;
}

void Utf8LineDecoder::Receive(std::string_view received, std::string& data) {
  pending_ += received;
  std::string_view bytes = pending_;
  while (!bytes.empty()) {
    if (static_cast<unsigned char>(bytes.front()) < 0x80) {
      data += bytes.front();
      bytes.remove_prefix(1);
      continue;
    }
    const Utf8Step step = DecodeUtf8ToCp437(bytes);
    // The unfinished bytes stay in front, to be joined by the next call's.
    if (step.kind == Utf8Step::kNeedMore) break;
    if (step.kind == Utf8Step::kCharacter) data += static_cast<char>(step.code);
    // Dropped sequences are skipped here too; a length of 0 would loop for ever.
    bytes.remove_prefix(step.length);
  }
  // Copied first, since bytes still points into pending_.
  pending_ = std::string(bytes);
}

}  // namespace quarrigan
