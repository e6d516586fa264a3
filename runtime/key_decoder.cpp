// Decodes terminal key bytes by structure (CSI, SS3, UTF-8) and looks the keys up in tables.
#include "runtime/key_decoder.h"

#include <cstddef>
#include <iterator>

#include "runtime/cp437.h"
#include "runtime/keys.h"

namespace quarrigan {
namespace {

constexpr char kDelete = 127;
constexpr char kLineFeed = 10;
// A sequence longer than this without its final byte is noise, not a key.
constexpr std::size_t kLongestSequence = 16;

struct LetterKey {
  char final;
  unsigned char scanCode;
};

struct NumberKey {
  int number;
  unsigned char scanCode;
};

// ESC [ x and ESC O x, with or without parameters.
constexpr LetterKey kLetterKeys[] = {
    {'A', kScanUp},  {'B', kScanDown}, {'C', kScanRight}, {'D', kScanLeft}, {'H', kScanHome},
    {'F', kScanEnd}, {'P', kScanF1},   {'Q', kScanF2},    {'R', kScanF3},   {'S', kScanF4},
};

// ESC [ n ~
constexpr NumberKey kNumberKeys[] = {
    {1, kScanHome},     {2, kScanInsert}, {3, kScanDelete}, {4, kScanEnd},  {5, kScanPageUp},
    {6, kScanPageDown}, {7, kScanHome},   {8, kScanEnd},    {11, kScanF1},  {12, kScanF2},
    {13, kScanF3},      {14, kScanF4},    {15, kScanF5},    {17, kScanF6},  {18, kScanF7},
    {19, kScanF8},      {20, kScanF9},    {21, kScanF10},   {23, kScanF11}, {24, kScanF12},
};

// ESC [ [ x, the Linux console's F1 to F5.
constexpr LetterKey kConsoleKeys[] = {
    {'A', kScanF1}, {'B', kScanF2}, {'C', kScanF3}, {'D', kScanF4}, {'E', kScanF5},
};

template <std::size_t N>
std::optional<std::string> LookUp(const LetterKey (&table)[N], char final) {
  for (const LetterKey& key : table) {
    if (key.final == final) return ExtendedKey(key.scanCode);
  }
  return std::nullopt;
}

std::optional<std::string> LookUpNumber(int number) {
  for (const NumberKey& key : kNumberKeys) {
    if (key.number == number) return ExtendedKey(key.scanCode);
  }
  return std::nullopt;
}

// What the bytes at the front of the buffer make.
struct Step {
  enum Kind { kKey, kDrop, kNeedMore } kind;
  std::size_t length = 0;
  std::string key;
};

Step Key(std::size_t length, std::string key) { return {Step::kKey, length, std::move(key)}; }
Step Drop(std::size_t length) { return {Step::kDrop, length, {}}; }
Step NeedMore() { return {Step::kNeedMore, 0, {}}; }

Step KeyOrDrop(std::size_t length, std::optional<std::string> key) {
  return key ? Key(length, std::move(*key)) : Drop(length);
}

bool IsParameter(unsigned char c) { return c >= 0x30 && c <= 0x3F; }
bool IsIntermediate(unsigned char c) { return c >= 0x20 && c <= 0x2F; }
bool IsFinal(unsigned char c) { return c >= 0x40 && c <= 0x7E; }

// The first parameter of a sequence such as "15;5", or -1 when there is none.
int FirstNumber(std::string_view parameters) {
  int number = -1;
  for (char c : parameters) {
    if (c < '0' || c > '9') break;
    number = (number < 0 ? 0 : number * 10) + (c - '0');
    if (number > 9999) return -1;
  }
  return number;
}

// ESC [ or ESC O, then parameter bytes, intermediate bytes and one final byte.
Step DecodeControlSequence(std::string_view bytes, bool singleShift) {
  std::size_t end = 2;
  while (end < bytes.size() && IsParameter(static_cast<unsigned char>(bytes[end]))) ++end;
  const std::size_t parametersEnd = end;
  while (end < bytes.size() && IsIntermediate(static_cast<unsigned char>(bytes[end]))) ++end;
  if (end >= kLongestSequence) return Drop(end);
  if (end == bytes.size()) return NeedMore();
  const char final = bytes[end];
  // A byte that cannot end a sequence cuts it off; that byte is decoded afresh.
  if (!IsFinal(static_cast<unsigned char>(final))) return Drop(end);

  const std::size_t length = end + 1;
  const std::string_view parameters = bytes.substr(2, parametersEnd - 2);
  // Private markers (<, =, >, ?) open reports and mouse events, not keys.
  const bool privateMarker = !parameters.empty() && parameters[0] >= '<';
  if (privateMarker || parametersEnd != end) return Drop(length);
  if (!singleShift && final == '~') return KeyOrDrop(length, LookUpNumber(FirstNumber(parameters)));
  return KeyOrDrop(length, LookUp(kLetterKeys, final));
}

Step DecodeEscape(std::string_view bytes) {
  if (bytes.size() < 2) return NeedMore();
  if (bytes[1] == 'O') return DecodeControlSequence(bytes, true);
  if (bytes[1] != '[') return Key(1, std::string(1, kEscape));  // Escape, then another key
  if (bytes.size() < 3) return NeedMore();
  if (bytes[2] == '[') {
    if (bytes.size() < 4) return NeedMore();
    return KeyOrDrop(4, LookUp(kConsoleKeys, bytes[3]));
  }
  return DecodeControlSequence(bytes, false);
}

// A UTF-8 sequence becomes the CP437 byte with the same glyph.
Step DecodeUtf8(std::string_view bytes) {
  const Utf8Step step = DecodeUtf8ToCp437(bytes);
  switch (step.kind) {
    case Utf8Step::kCharacter:
      return Key(step.length, std::string(1, static_cast<char>(step.code)));
    case Utf8Step::kDrop:
      return Drop(step.length);
    case Utf8Step::kNeedMore:
      break;
  }
  return NeedMore();
}

Step Decode(std::string_view bytes, bool afterCr) {
  const char first = bytes[0];
  if (first == kEscape) return DecodeEscape(bytes);
  if (static_cast<unsigned char>(first) >= 0x80) return DecodeUtf8(bytes);
  switch (first) {
    case '\0':
      return Drop(1);  // code 0 would read as the start of an extended key
    case kDelete:
    case kBackspace:
      return Key(1, std::string(1, kBackspace));
    case kLineFeed:
      return afterCr ? Drop(1) : Key(1, std::string(1, kEnter));
    default:
      return Key(1, std::string(1, first));
  }
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes) { buffer_.append(bytes); }

std::optional<std::string> KeyDecoder::Next(bool inputIdle) {
  while (!buffer_.empty()) {
    Step step = Decode(buffer_, afterCr_);
    if (step.kind == Step::kNeedMore) {
      if (!inputIdle) return std::nullopt;
      const bool loneEscape = buffer_.size() == 1 && buffer_[0] == kEscape;
      buffer_.clear();  // an incomplete sequence runs to the end of what came
      afterCr_ = false;
      if (loneEscape) return std::string(1, kEscape);
      continue;
    }
    const bool wasCr = buffer_[0] == kEnter;
    buffer_.erase(0, step.length);
    afterCr_ = wasCr;
    if (step.kind == Step::kKey) return std::move(step.key);
  }
  return std::nullopt;
}

bool KeyDecoder::PendingSequence() const {
  return !buffer_.empty() && Decode(buffer_, afterCr_).kind == Step::kNeedMore;
}

}  // namespace quarrigan
