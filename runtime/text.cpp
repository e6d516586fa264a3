// Conversions between numbers and texts, and the comma-separated record format.
#include "runtime/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "runtime/endings.h"
#include "runtime/error_numbers.h"

namespace quarrigan {

namespace {

// Turns numbers into texts and back, shapes short texts, and writes and reads records of quoted,
// comma-separated fields. The conversions and text helpers keep no state: they work on their
// arguments and return a new value, and results too large for a whole number saturate.
// RecordLine() builds a line that TextReader::ReadItem() can take apart again. TextReader holds
// the whole contents and one position that moves only forward; ReadLine() and ReadItem() share it,
// so calls may be mixed and each goes on where the last one stopped.
constexpr char kBlank = ' ';
constexpr char kQuote = '"';
constexpr char kComma = ',';
constexpr char kEndOfFile = '\x1A';  // Ctrl-Z, the old end-of-file mark

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// 2^63, the first double beyond the signed 64-bit range.
constexpr double kTwoTo63 = 9223372036854775808.0;

// A whole-valued double into 64 bits, saturating; NaN gives 0.
std::int64_t SaturateToInt64(double whole) {
  if (std::isnan(whole)) return 0;
  // The bounds differ on purpose: 2^63 itself does not fit into 64 bits, but -2^63 does. Casting a
  // double outside the range is undefined, so both checks must come before the cast.
  if (whole >= kTwoTo63) return std::numeric_limits<std::int64_t>::max();
  if (whole < -kTwoTo63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(whole);
}

}  // namespace

std::string NumberText(std::int64_t value) {
  if (value < 0) return std::to_string(value);
  return kBlank + std::to_string(value);
}

std::string NumberItem(std::int64_t value) { return NumberText(value) + kBlank; }

double TextNumber(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && text[at] == kBlank) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
    negative = text[at] == '-';
    ++at;
  }
  // The sign stays outside the range handed to from_chars, which does not accept a leading plus.
  const std::size_t numberStart = at;
  bool anyDigit = false;
  bool nonZeroWholePart = false;
  while (at < text.size() && IsDigit(text[at])) {
    anyDigit = true;
    nonZeroWholePart = nonZeroWholePart || text[at] != '0';
    ++at;
  }
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && IsDigit(text[at])) {
      anyDigit = true;
      ++at;
    }
  }
  // Texts such as "-", "." or "- 5" end here: a sign or point without a digit is no number.
  if (!anyDigit) return 0.0;

  // Only digits and at most one point are handed on, so an exponent is never taken.
  double magnitude = 0.0;
  const char* first = text.data() + numberStart;
  const char* last = text.data() + at;
  const auto result = std::from_chars(first, last, magnitude, std::chars_format::fixed);
  // from_chars leaves magnitude untouched when out of range, whether the number is too big or too
  // small. A nonzero digit before the point tells them apart: "9" and 400 zeros gives infinity,
  // while "0.", 400 zeros and "1" gives 0.
  if (result.ec == std::errc::result_out_of_range) {
    magnitude = nonZeroWholePart ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -magnitude : magnitude;
}

// Works from the floor upwards, for negative values too: -1.5 has floor -2 and fraction 0.5, and
// -2 is even, so it stays; 21.5 has the odd floor 21 and becomes 22.
std::int64_t RoundHalfEven(double value) {
  if (!std::isfinite(value)) return SaturateToInt64(value);
  const double below = std::floor(value);
  const double fraction = value - below;
  double whole = below;
  if (fraction > 0.5) {
    whole = below + 1.0;
  } else if (fraction == 0.5 && std::fmod(below, 2.0) != 0.0) {
    whole = below + 1.0;
  }
  return SaturateToInt64(whole);
}

std::int64_t Floor(double value) { return SaturateToInt64(std::floor(value)); }

std::int16_t ClampToInt16(std::int64_t value) {
  // Clamped while still 64 bits wide, so 40000 becomes 32767 instead of wrapping to a negative
  // number.
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

std::int32_t ClampToInt32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::string Capitals(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

std::string TrimLeft(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlank);
  // Without this check, a text that is empty or all blanks would make substr() throw.
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first));
}

std::string TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(kBlank) - first + 1));
}

std::string Left(std::string_view text, std::size_t count) {
  return std::string(text.substr(0, count));
}

std::string Right(std::string_view text, std::size_t count) {
  // Also keeps the subtraction below from wrapping when count exceeds the size.
  if (count >= text.size()) return std::string(text);
  return std::string(text.substr(text.size() - count));
}

std::string LeftAligned(std::string_view text, std::size_t width) {
  std::string field = Left(text, width);
  // Left() has already cut the field to at most width, so this difference cannot go below zero.
  field.append(width - field.size(), ' ');
  return field;
}

std::string RightAligned(std::string_view text, std::size_t width) {
  const std::string field = Left(text, width);
  return std::string(width - field.size(), ' ') + field;
}

// Position 0 is taken as 1, the first character.
std::string Mid(std::string_view text, std::size_t position, std::size_t count) {
  const std::size_t start = position == 0 ? 0 : position - 1;
  // substr() throws for a start beyond the end, so such positions give an empty text here.
  if (start >= text.size()) return {};
  return std::string(text.substr(start, count));
}

std::string CleanCallerName(std::string_view text) {
  std::string cleaned;
  cleaned.reserve(text.size());
  for (char c : text) {
    // Where char is signed, bytes above 127 would be negative and be dropped as control codes
    // without this cast.
    const unsigned char code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) continue;
    cleaned += c == '"' ? '\'' : c;
  }
  return cleaned;
}

// Fields are written without escaping, so one containing a double quote would not read back as the
// same item.
std::string RecordLine(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += kComma;
    line += kQuote;
    line += fields[i];
    line += kQuote;
  }
  line += kLineEnd;
  return line;
}

// Nothing after a Ctrl-Z belongs to the file, so it is cut off once here.
TextReader::TextReader(std::string contents, std::string source)
    : contents_(std::move(contents)), source_(std::move(source)) {
  const std::size_t mark = contents_.find(kEndOfFile);
  if (mark != std::string::npos) contents_.resize(mark);
}

bool TextReader::AtEnd() const { return position_ >= contents_.size(); }

bool TextReader::OnlyBlankLinesLeft() const {
  return contents_.find_first_not_of(" \t\r\n", position_) == std::string::npos;
}

bool TextReader::AtLineEnd() const {
  return AtEnd() || contents_[position_] == kCr || contents_[position_] == kLf;
}

void TextReader::SkipLineEnd() {
  if (AtEnd()) return;
  // CR LF counts as one line end, but LF CR as two, which gives an empty line between them.
  if (contents_[position_] == kCr) {
    ++position_;
    if (!AtEnd() && contents_[position_] == kLf) ++position_;
  } else if (contents_[position_] == kLf) {
    ++position_;
  }
}

void TextReader::FailPastEnd() const {
  const std::string what = "read: input past end of file";
  throw RuntimeFailure{kErrorInputPastEnd, source_.empty() ? what : source_ + ": " + what};
}

std::string TextReader::ReadLine() {
  if (AtEnd()) FailPastEnd();
  const std::size_t start = position_;
  while (!AtLineEnd()) ++position_;
  std::string line = contents_.substr(start, position_ - start);
  SkipLineEnd();
  return line;
}

// Takes one item and the single comma or line end after it, so a record's fields and the next
// record's come out in one sequence. An empty line yields an empty item.
std::string TextReader::ReadItem() {
  if (AtEnd()) FailPastEnd();
  while (!AtEnd() && contents_[position_] == kBlank) ++position_;
  // Only blanks were left: there is no item to read.
  if (AtEnd()) FailPastEnd();

  std::string item;
  if (contents_[position_] == kQuote) {
    ++position_;
    const std::size_t start = position_;
    // Up to the next quote, line ends included; without one, up to the end of the file.
    while (!AtEnd() && contents_[position_] != kQuote) ++position_;
    item = contents_.substr(start, position_ - start);
    // At the end of the contents there was no closing quote to step over.
    if (!AtEnd()) ++position_;
    // What follows the closing quote, up to the comma or line end, is not part of the item.
    while (!AtLineEnd() && contents_[position_] != kComma) ++position_;
  } else {
    const std::size_t start = position_;
    while (!AtLineEnd() && contents_[position_] != kComma) ++position_;
    item = contents_.substr(start, position_ - start);
  }
  // A comma as the last character is consumed here, so "a," holds one item and leaves the reader
  // at its end.
  if (!AtEnd() && contents_[position_] == kComma) {
    ++position_;
  } else {
    SkipLineEnd();
  }
  return item;
}

}  // namespace quarrigan
