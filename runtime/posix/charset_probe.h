// Which character set the caller's terminal shows, asked of the terminal itself: a character of
// two bytes in UTF-8 and a request for the cursor's place. A UTF-8 terminal draws one glyph for
// the two bytes, an 8-bit one (code page 437, Latin-1) two.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarrigan {

// Sent at the start of a line: the two bytes, then the cursor position request.
inline constexpr std::string_view kCharsetProbe = "\r\xC3\xA9\x1b[6n";
// Puts the line back as it was: whatever the probe drew is blanked.
inline constexpr std::string_view kCharsetProbeErase = "\r  \r";
// How long the terminal is given to answer; one that does not is taken as code page 437.
inline constexpr int kCharsetProbeMillis = 1'000;

// Takes the first cursor position report (ESC [ row ; column R) out of `bytes` and gives its
// column; nothing when `bytes` holds no whole report.
std::optional<int> TakeCursorReport(std::string& bytes);

// The column after the probe: 2 (one column moved from the first) is UTF-8.
inline bool ReportSaysUtf8(int column) { return column == 2; }

}  // namespace quarrigan
