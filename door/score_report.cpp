// The score table printed for the sysop.
#include "door/score_report.h"

#include <algorithm>
#include <memory>

#include "door/start_door.h"
#include "game/score_file.h"
#include "reports/bulletin_text.h"
#include "reports/league.h"
#include "runtime/cp437.h"
#include "runtime/endings.h"
#include "runtime/error_numbers.h"
#include "runtime/input_bounds.h"
#include "runtime/text.h"
#include "visit/door.h"
#include "visit/money_format.h"

namespace quarrigan {

namespace {

// Slot 1 is the header with the champion and the start date, so players begin at 2 and a player's
// rank is the slot less one.
constexpr int kFirstPlayerSlot = 2;

// The slots shown: the bulletin's ten ranks, or every player.
int LastShownSlot(const ScoreTable& table, bool allPlayers) {
  // With ten ranks this is slot 11. A shorter table ends at its own last slot, and one with only a
  // header ends below the first player's slot, so the loops over players do not run.
  const int topSlot = kFirstPlayerSlot + kBulletinRanks - 1;
  return allPlayers ? static_cast<int>(table.tableCount) : std::min<int>(table.tableCount, topSlot);
}

// The score is kept as text, so it is read as a number and rounded to a whole one before it can
// stand unquoted in the JSON.
std::string Amount(std::string_view score) {
  return std::to_string(RoundHalfEven(TextNumber(score)));
}

// The text becomes UTF-8 first and is escaped after. That order works byte by byte, since the
// bytes of a multi-byte UTF-8 character are all above the ASCII range and cannot match a case
// here. Both kinds of quote are replaced too, so the result also fits inside an attribute.
std::string Html(std::string_view text) {
  std::string html;
  for (char c : Cp437TextToUtf8(text)) {
    switch (c) {
      case '&':
        html += "&amp;";
        break;
      case '<':
        html += "&lt;";
        break;
      case '>':
        html += "&gt;";
        break;
      case '"':
        html += "&quot;";
        break;
      case '\'':
        html += "&#39;";
        break;
      default:
        html += c;
    }
  }
  return html;
}

// Title and body go in as they are, so the caller must have escaped every name or other text in
// them.
std::string HtmlPage(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + title +
         "</title>\n<style>\n"
         "body { font-family: sans-serif; background: #004; color: #eee; margin: 2em; }\n"
         "h1 { color: #ff5; letter-spacing: 0.3em; }\n"
         "table { border-collapse: collapse; }\n"
         "th, td { padding: 0.2em 0.8em; text-align: left; }\n"
         "th { color: #5ff; border-bottom: 1px solid #5ff; }\n"
         "td.amount, th.amount { text-align: right; }\n"
         "</style>\n</head>\n<body>\n" +
         body + "</body>\n</html>\n";
}

// The text must already be escaped. The class "amount" is the one the page's style aligns to the
// right.
std::string TableCell(const std::string& text, const char* cssClass = nullptr) {
  return cssClass ? "<td class=\"" + std::string(cssClass) + "\">" + text + "</td>"
                  : "<td>" + text + "</td>";
}

// A lock file that is not there yet has never been taken: the file is read as it is, which is
// safe since every writer replaces it whole.
std::string ReadUnderSharedLock(FileSystem& files, const std::string& lockPath,
                                const std::string& path) {
  // Declared outside the try block so that the lock is still held while the file is read; it is
  // let go on return, when the contents are already in the string.
  std::unique_ptr<FileLock> lock;
  try {
    lock = files.LockShared(lockPath);
  } catch (const RuntimeFailure& failure) {
    // Only a missing lock file is passed over. Any other failure to lock goes on to the caller,
    // and so does a missing score file from the read below.
    if (failure.number != kErrorFileNotFound) throw;
  }
  return files.ReadFile(path, kScoreFileLimit);
}

// Leaves the output empty and puts the report in the error text, so that a script reading the
// output never takes a failure for a table.
ToolResult Failed(const RuntimeFailure& failure) {
  return ToolResult{1, "", FailureReport(failure.number, failure.detail) + "\n"};
}

}  // namespace

std::string ScoreJsonText(const ScoreTable& table, bool allPlayers) {
  const ScoreEntry& header = table.slots[1];
  std::string json = "{\"month\": " + JsonString(MonthOf(header.date)) +
                     ", \"started\": " + JsonString(header.date) + ", \"champion\": ";
  // A name of nothing but blanks counts as no champion and gives null rather than an object with
  // an empty name.
  json += TrimLeft(header.name).empty() ? "null"
                                        : "{\"name\": " + JsonString(header.name) +
                                              ", \"amount\": " + Amount(header.score) + "}";
  json += ", \"top\": [";
  bool first = true;
  for (int slot = kFirstPlayerSlot; slot <= LastShownSlot(table, allPlayers); ++slot) {
    const ScoreEntry& entry = table.slots[static_cast<std::size_t>(slot)];
    // A blank slot is left out but keeps its number: with slot 3 blank, the ranks run 1, 3.
    if (TrimLeft(entry.name).empty()) continue;
    // The separator goes before each player but the first, so skipped slots cannot leave a stray
    // comma. The same flag shows below whether any player was written, and an empty list closes on
    // its own line.
    json += first ? "\n" : ",\n";
    first = false;
    json += "  {\"rank\": " + std::to_string(slot - 1) + ", \"name\": " + JsonString(entry.name) +
            ", \"amount\": " + Amount(entry.score) + ", \"date\": " + JsonString(entry.date) + "}";
  }
  return json + (first ? "]}\n" : "\n]}\n");
}

std::string ScoreHtmlText(const ScoreTable& table, bool allPlayers) {
  const ScoreEntry& header = table.slots[1];
  const std::string heading = allPlayers ? "Every player" : "Top 10";
  std::string body = "<h1>" + Html(kTitleText) + "</h1>\n<h2>" + heading + "</h2>\n";
  body += "<p class=\"champion\">Last month's champion: ";
  body += TrimLeft(header.name).empty() ? std::string("none yet")
                                        : "<strong>" + Html(header.name) + "</strong> with " +
                                              Html(FormatMoney(header.score));
  body +=
      "</p>\n<table>\n<thead><tr><th>Rank</th><th>Name</th><th>Last played</th>"
      "<th class=\"amount\">Amount</th></tr></thead>\n<tbody>\n";
  for (int slot = kFirstPlayerSlot; slot <= LastShownSlot(table, allPlayers); ++slot) {
    const ScoreEntry& entry = table.slots[static_cast<std::size_t>(slot)];
    if (TrimLeft(entry.name).empty()) continue;
    body += "<tr>" + TableCell(std::to_string(slot - 1)) + TableCell(Html(entry.name)) +
            TableCell(Html(entry.date)) + TableCell(Html(FormatMoney(entry.score)), "amount") +
            "</tr>\n";
  }
  body += "</tbody>\n</table>\n<p class=\"started\">This month's table started on " +
          Html(header.date) + ".</p>\n";
  // The title is escaped here because the page puts it in unchanged; the heading is one of two
  // fixed texts.
  return HtmlPage(Html(kTitleText) + ": " + heading, body);
}

// Expects the entries already ranked and limited to today's month: the rank is the position in the
// list, and the date serves only for the month in the title.
std::string LeagueHtmlText(const std::vector<LeagueEntry>& top, std::string_view today) {
  const std::string title = Html(kTitleText) + " League: Top 10 of " + Html(MonthOf(today));
  std::string body = "<h1>" + title + "</h1>\n";
  if (top.empty()) return HtmlPage(title, body + "<p>Nobody has played this month.</p>\n");
  body +=
      "<table>\n<thead><tr><th>Rank</th><th>Name</th><th>Board</th><th>Last played</th>"
      "<th class=\"amount\">Amount</th></tr></thead>\n<tbody>\n";
  for (std::size_t i = 0; i < top.size(); ++i) {
    const LeagueEntry& entry = top[i];
    body += "<tr>" + TableCell(std::to_string(i + 1)) + TableCell(Html(entry.name)) +
            TableCell(Html(entry.board)) + TableCell(Html(entry.date)) +
            TableCell(Html(FormatMoney(entry.score)), "amount") + "</tr>\n";
  }
  return HtmlPage(title, body + "</tbody>\n</table>\n");
}

ToolResult ScoreReport(FileSystem& files, const std::string& format, bool allPlayers) {
  ScoreTable table;
  try {
    table = ReadScoreTable(ReadUnderSharedLock(files, kScoreLockName, kScoreFileName));
  } catch (const RuntimeFailure& failure) {
    return Failed(failure);
  }
  // The bulletins take a number of ranks, not a last slot. Ten is the least, so a short table
  // still fills its usual rows; with every player shown and a last slot of 15, it is 14.
  const int ranks = std::max<int>(kBulletinRanks, LastShownSlot(table, allPlayers) - 1);
  ToolResult result;
  if (format == "ansi") {
    result.output = AnsiBulletinText(table, kTitleText, ranks);
  } else if (format == "json") {
    result.output = ScoreJsonText(table, allPlayers);
  } else if (format == "html") {
    result.output = ScoreHtmlText(table, allPlayers);
  } else {
    // Any format other than the three above gives the plain text, so a wrong name is not refused
    // here.
    result.output = PlainBulletinText(table, kTitleText, ranks);
  }
  return result;
}

ToolResult LeagueReport(FileSystem& files, const std::vector<std::string>& tags,
                        std::string_view today, const std::string& format) {
  // Without this check an empty list of tags would print a league that nobody has played in,
  // instead of telling the sysop about the folder.
  if (tags.empty()) {
    return ToolResult{1, "",
                      "quarrigan: " + std::string(kBoardsFolder) +
                          ": no board's folder; run --league in the server's folder "
                          "or give --server-folder=PATH\n"};
  }
  std::vector<LeagueBoard> boards;
  try {
    for (const std::string& tag : tags) {
      const std::string folder = std::string(kBoardsFolder) + "/" + tag + "/";
      // The inner try belongs to one board, so a missing score file skips that board and the loop
      // goes on. Any other failure is thrown again to the outer try and ends the report, since a
      // league short of one board's players would look complete.
      try {
        // Each board is locked only while its own file is read, so no two boards' locks are held
        // together.
        boards.push_back(LeagueBoard{
            tag, ReadUnderSharedLock(files, folder + kScoreLockName, folder + kScoreFileName)});
      } catch (const RuntimeFailure& failure) {
        // A board that was made but never given a score file has no players yet.
        if (failure.number != kErrorFileNotFound) throw;
      }
    }
  } catch (const RuntimeFailure& failure) {
    return Failed(failure);
  }
  // The boards are handed over as raw file text with their tags; picking today's month and ranking
  // across boards is left to this call, and the four formats below show the same list.
  const std::vector<LeagueEntry> top = LeagueTop(boards, today);
  ToolResult result;
  if (format == "ansi") {
    result.output = LeagueAnsiText(top, today);
  } else if (format == "json") {
    result.output = LeagueJsonText(top, today);
  } else if (format == "html") {
    result.output = LeagueHtmlText(top, today);
  } else {
    result.output = LeaguePlainText(top, today);
  }
  return result;
}

}  // namespace quarrigan
