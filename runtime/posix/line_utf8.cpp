// CP437 to UTF-8 for bytes going out, and a small UTF-8 decoder for bytes coming in.
#include "runtime/posix/line_utf8.h"

#include "runtime/cp437.h"

namespace quarrigan {

std::string Cp437ToUtf8Line(std::string_view text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (const char c : text) {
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
  for (const char c : received) {
    const auto byte = static_cast<unsigned char>(c);
    if (continuationsNeeded_ > 0) {
      if ((byte & 0xC0) == 0x80) {
        codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
        if (--continuationsNeeded_ == 0) {
          // The picture glyphs of codes below 128 would come in as control codes.
          const auto code = UnicodeToCp437(codePoint_);
          if (code && *code >= 0x80) data += static_cast<char>(*code);
        }
        continue;
      }
      // A broken sequence is dropped; this byte starts afresh.
      continuationsNeeded_ = 0;
    }
    if (byte < 0x80) {
      data += c;
    } else if (byte >= 0xC2 && byte <= 0xDF) {
      codePoint_ = byte & 0x1F;
      continuationsNeeded_ = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      codePoint_ = byte & 0x0F;
      continuationsNeeded_ = 2;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      codePoint_ = byte & 0x07;
      continuationsNeeded_ = 3;
    }
  }
}

}  // namespace quarrigan
