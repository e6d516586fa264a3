// The league's Top 10 and its three files.
#include "reports/league.h"

#include <algorithm>
#include <charconv>
#include <memory>

#include "reports/bulletin_text.h"
#include "runtime/cp437.h"
#include "runtime/endings.h"
#include "runtime/error_numbers.h"
#include "runtime/input_bounds.h"
#include "runtime/text.h"
#include "visit/door.h"
#include "visit/money_format.h"
#include "visit/score_table.h"

namespace quarrigan {

namespace {

// Gathers the score files of all boards, ranks this month's players together and writes the result
// in three forms. WriteLeague holds the lock and does the file work; LeagueTop parses, filters and
// sorts; the three text functions each render the same finished list. A time stamp in a file of
// its own lets a writer leave when another has already read the boards after its save. Player
// slots start at 2 because slot 1 holds the champion.
constexpr int kFirstPlayerSlot = 2;
const std::string kCrLf(kLineEnd);

// Only fills up: text as long as the width or longer comes back whole. RightAligned does the same
// on the other side.
std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string RightAligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// One row: rank, name, board, amount.
std::string RowText(int rank, const LeagueEntry& entry) {
  return RightAligned(std::to_string(rank), 2) + ". " + Padded(entry.name, 25) + " " +
         Padded(entry.board, 16) + " " + RightAligned(FormatMoney(entry.score), 13);
}

}  // namespace

std::string MonthOf(std::string_view date) {
  if (date.size() != 10) return "";
  // Picked by position: "12-25-2026" gives "12-2026".
  return std::string(date.substr(0, 2)) + "-" + std::string(date.substr(6, 4));
}

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  // Escaping byte by byte works after the conversion, since every byte of a multi-byte UTF-8
  // character is above 127 and can't be mistaken for a quote or backslash.
  for (char c : Cp437TextToUtf8(text)) {
    if (c == '"' || c == '\\') json += '\\';
    json += c;
  }
  return json + "\"";
}

std::vector<LeagueEntry> LeagueTop(const std::vector<LeagueBoard>& boards, std::string_view today) {
  const std::string month = MonthOf(today);
  std::vector<LeagueEntry> all;
  for (const LeagueBoard& board : boards) {
    const ScoreTable table = ReadScoreTable(board.scoreFileText);
    // Slot 1's date is the day the table started. The test for an empty month is needed because a
    // malformed date on both sides would give two empty strings, which are equal.
    if (month.empty() || MonthOf(table.slots[1].date) != month) continue;
    for (int slot = kFirstPlayerSlot; slot <= table.tableCount; ++slot) {
      const ScoreEntry& entry = table.slots[static_cast<std::size_t>(slot)];
      if (TrimLeft(entry.name).empty()) continue;
      all.push_back(LeagueEntry{board.tag, entry.name, entry.date, entry.score});
    }
  }
  std::stable_sort(all.begin(), all.end(), [](const LeagueEntry& a, const LeagueEntry& b) {
    // Compared as numbers: as text, " 999" would rank above " 1000".
    return TextNumber(a.score) > TextNumber(b.score);
  });
  // Guarded because resize on a shorter list would add blank entries.
  if (all.size() > static_cast<std::size_t>(kLeagueRows)) all.resize(kLeagueRows);
  return all;
}

std::string LeagueAnsiText(const std::vector<LeagueEntry>& top, std::string_view today) {
  const std::string esc = "\x1b";
  std::string text = esc + "[2J" + esc + "[1;33m  " + SpacedTitle("Quarrigan League") + esc +
                     "[0;36m   Top " + std::to_string(kLeagueRows) + " of " + MonthOf(today) +
                     kCrLf + kCrLf;
  text += esc + "[1;37m      Name                      Board                   Amount" + kCrLf;
  for (std::size_t i = 0; i < top.size(); ++i) {
    const LeagueEntry& entry = top[i];
    // The same columns as RowText, repeated here for the colours between them. Two blanks, two
    // digits and ". " make the six columns that the heading leaves before "Name".
    text += esc + "[1;31m  " + RightAligned(std::to_string(i + 1), 2) + ". " + esc + "[1;37m" +
            Padded(entry.name, 25) + " " + esc + "[1;36m" + Padded(entry.board, 16) + " " + esc +
            "[1;33m" + RightAligned(FormatMoney(entry.score), 13) + kCrLf;
  }
  if (top.empty()) text += esc + "[0;37m  Nobody has played this month." + kCrLf;
  // Resets the colours, so that whatever is shown next does not inherit the last row's.
  return text + esc + "[0m" + kCrLf;
}

std::string LeaguePlainText(const std::vector<LeagueEntry>& top, std::string_view today) {
  std::string text = "  " + SpacedTitle("Quarrigan League") + "   Top " +
                     std::to_string(kLeagueRows) + " of " + MonthOf(today) + kCrLf + kCrLf;
  text += "      Name                      Board                   Amount" + kCrLf;
  for (std::size_t i = 0; i < top.size(); ++i) {
    text += "  " + RowText(static_cast<int>(i + 1), top[i]) + kCrLf;
  }
  if (top.empty()) text += "  Nobody has played this month." + kCrLf;
  return text;
}

std::string LeagueJsonText(const std::vector<LeagueEntry>& top, std::string_view today) {
  std::string json = "{\"month\": " + JsonString(MonthOf(today)) + ", \"top\": [";
  for (std::size_t i = 0; i < top.size(); ++i) {
    const LeagueEntry& entry = top[i];
    // The comma goes before each record but the first, as JSON allows none after the last.
    json += i == 0 ? "\n" : ",\n";
    json += "  {\"rank\": " + std::to_string(i + 1) + ", \"name\": " + JsonString(entry.name) +
            ", \"board\": " + JsonString(entry.board) +
            ", \"amount\": " + std::to_string(RoundHalfEven(TextNumber(entry.score))) +
            ", \"date\": " + JsonString(entry.date) + "}";
  }
  // An empty list closes on the same line, giving "top": [].
  return json + (top.empty() ? "]}\n" : "\n]}\n");
}

void WriteLeague(FileSystem& files, const std::vector<std::string>& tags, std::string_view today,
                 std::int64_t savedAt, const std::function<std::int64_t()>& wallNanos) {
  // Held until the function returns or throws.
  const std::unique_ptr<FileLock> lock = files.LockExclusive(kLeagueLockName);
  // Taken after the wait for the lock and before any board is read. Taken later, the stamp could
  // claim to cover a save that the reads had missed.
  const std::int64_t now = wallNanos();
  std::int64_t lastRead = 0;
  try {
    const std::string stamp = files.ReadFile(kLeagueReadName, kStampFileLimit);
    // Text that doesn't start with a number leaves lastRead at 0, the same as having no stamp.
    std::from_chars(stamp.data(), stamp.data() + stamp.size(), lastRead);
  } catch (const RuntimeFailure& failure) {
    if (failure.number != kErrorFileNotFound) throw;
  }
  // A clock set back leaves a stamp in the future, which would keep every later visit out.
  constexpr std::int64_t kSecond = 1'000'000'000;
  // With savedAt at 50 s and now at 60 s, a stamp of 58 s returns here, while 40 s is too old and
  // 90 s lies beyond the one second of tolerance, so both go on to write.
  if (lastRead >= savedAt && lastRead <= now + kSecond) return;
  // Only a hint for the writers to come, all of which hold the lock: a stamp cut short by a
  // crash is smaller, and only makes the next writer write.
  files.WriteFile(kLeagueReadName, std::to_string(now));
  std::vector<LeagueBoard> boards;
  // The order of the tags decides which of two equal amounts ranks higher.
  for (const std::string& tag : tags) {
    const std::string path = std::string(kBoardsFolder) + "/" + tag + "/" + kScoreFileName;
    try {
      boards.push_back(LeagueBoard{tag, files.ReadFile(path, kScoreFileLimit)});
    } catch (const RuntimeFailure& failure) {
      // A board that was made but never given a score file has no players yet.
      if (failure.number != kErrorFileNotFound) throw;
    }
  }
  // All boards are read and ranked before the first file is replaced, so a failed read leaves the
  // three old files standing.
  const std::vector<LeagueEntry> top = LeagueTop(boards, today);
  for (const char* name : {kLeagueAnsiName, kLeaguePlainName, kLeagueJsonName}) {
    files.RemoveStaleTemporaries(name);
  }
  files.ReplaceFile(kLeagueAnsiName, LeagueAnsiText(top, today));
  files.ReplaceFile(kLeaguePlainName, LeaguePlainText(top, today));
  files.ReplaceFile(kLeagueJsonName, LeagueJsonText(top, today));
}

}  // namespace quarrigan
