// Conversions between numbers and texts, and the comma-separated record format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarrigan {

inline constexpr char kCr = '\r';
inline constexpr char kLf = '\n';
inline constexpr std::string_view kLineEnd = "\r\n";

// A blank (or a minus sign) and the digits: 100 gives " 100", -5 gives "-5".
std::string NumberText(std::int64_t value);

// The number item of a written line: NumberText followed by one blank.
std::string NumberItem(std::int64_t value);

// Leading blanks, optional sign, digits, optional fraction; stops at the first other character.
double TextNumber(std::string_view text);

// Nearest whole number, a half going to the even neighbour.
std::int64_t RoundHalfEven(double value);

// Greatest whole number not above the value.
std::int64_t Floor(double value);

// Saturate a wide value into the door's 16-bit and 32-bit whole numbers.
std::int16_t ClampToInt16(std::int64_t value);
std::int32_t ClampToInt32(std::int64_t value);

// a..z become A..Z; every other byte stays.
std::string Capitals(std::string_view text);

// Leading blanks removed.
std::string TrimLeft(std::string_view text);

// Leading and trailing blanks removed.
std::string TrimBlanks(std::string_view text);

// Substrings; asking for more than there is gives what there is. Positions count from 1.
std::string Left(std::string_view text, std::size_t count);
std::string Right(std::string_view text, std::size_t count);
std::string Mid(std::string_view text, std::size_t position, std::size_t count);

// Fields of exactly width characters: the text cut to the width, then blanks after it
// (LeftAligned) or in front of it (RightAligned), so that the columns after it stay in place.
std::string LeftAligned(std::string_view text, std::size_t width);
std::string RightAligned(std::string_view text, std::size_t width);

// A text read from a file as the door keeps it: no control codes (they could carry terminal
// commands onto screens and logs) and no double quote (it would break the record format).
std::string CleanCallerName(std::string_view text);

// One record: every field between double quotes, separated by commas, ended by CR LF.
std::string RecordLine(const std::vector<std::string>& fields);

// Reads lines and comma-separated items out of a file's contents.
// A line ends at CR, CR LF or a lone LF; a Ctrl-Z ends the file.
class TextReader {
 public:
  // source names the file in a failure's detail, for the sysop.
  explicit TextReader(std::string contents, std::string source = "");

  bool AtEnd() const;
  // Nothing but blanks, tabs and line ends is left: the empty lines an editor leaves at the end.
  bool OnlyBlankLinesLeft() const;
  // Throws RuntimeFailure(kErrorInputPastEnd) when already at the end.
  std::string ReadLine();
  // Throws RuntimeFailure(kErrorInputPastEnd) when already at the end.
  std::string ReadItem();

 private:
  // At the end of the contents or at a CR or LF.
  bool AtLineEnd() const;
  // Steps over one CR, CR LF or LF, if the position is at one.
  void SkipLineEnd();

  [[noreturn]] void FailPastEnd() const;

  std::string contents_;
  std::string source_;
  std::size_t position_ = 0;
};

}  // namespace quarrigan
