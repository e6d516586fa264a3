// The contents of the two Top 10 bulletins: an ANSI box in colour and a plain-text list.
#include "reports/bulletin_text.h"

#include <algorithm>
#include <string>

#include "runtime/text.h"
#include "visit/money_format.h"
#include "visit/rank_text.h"

namespace quarrigan {

namespace {

// The drawing characters are single bytes of code page 437, so one byte fills one column and the
// widths below can be counted in bytes. Escape sequences take no column and stay out of these
// counts.
constexpr char kEsc = '\x1B';
constexpr char kBlank = ' ';
constexpr char kDarkShade = '\xB2';
constexpr char kBoxVertical = '\xB3';
constexpr char kBoxRightTee = '\xB4';
constexpr char kBoxTopRight = '\xBF';
constexpr char kBoxBottomLeft = '\xC0';
constexpr char kBoxLeftTee = '\xC3';
constexpr char kBoxHorizontal = '\xC4';
constexpr char kBoxBottomRight = '\xD9';
constexpr char kBoxTopLeft = '\xDA';

// Slot 1 holds last month's champion, so rank 1 is in slot 2 and a rank is its slot less 1.
constexpr int kFirstRankSlot = 2;

// Each line between the borders must fill this width, or its right border falls out of line. A
// rank row has 1 blank, the rank, 50 columns of fields and 2 blanks, which leaves 4 for the rank.
constexpr std::size_t kInteriorWidth = 57;
constexpr std::size_t kTitleFieldWidth = 38;
constexpr std::size_t kAnsiNameWidth = 25;
constexpr std::size_t kAnsiDateWidth = 10;
constexpr std::size_t kAnsiAmountWidth = 15;
constexpr std::size_t kAnsiEmptyRowWidth = 50;
constexpr std::size_t kPlainNameWidth = 22;
constexpr std::size_t kPlainAmountWidth = 13;
constexpr std::size_t kPlainEmptyRowWidth = 36;
constexpr std::size_t kPlainWidth = 40;
// This is 2 shadow cells, 1 blank, the left border, the 57 of the interior and the right border.
constexpr std::size_t kBottomShadowWidth = 62;

// The champion's name and amount must leave the pads on both sides at 0 or more.
constexpr std::size_t kAnsiChampionRoom = 49;   // w = N + M + 6 stays at most 55
constexpr std::size_t kPlainChampionRoom = 39;  // P = (40 - T) / 2 - 1 stays at 0 or more

std::string Esc(std::string_view sequence) { return kEsc + std::string(sequence); }

std::string Blanks(std::size_t count) { return std::string(count, kBlank); }

std::string Line(std::string_view text) { return std::string(text) + std::string(kLineEnd); }

// Moves 7 columns right, draws two shadow cells and sets the box colours.
std::string BulletinPrefix() {
  // The sequence sets blue on black for the shadow, then cyan on blue for the box. It does not
  // touch the bold set by the top line, which therefore lasts from line to line.
  return Esc("[7C") + Esc("[34;40m") + std::string(2, kDarkShade) + Esc("[36;44m");
}

// A box line whose interior is the given text, between vertical borders.
std::string FramedLine(std::string_view interior) {
  return Line(BulletinPrefix() + kBlank + kBoxVertical + std::string(interior) + kBoxVertical +
              kBlank);
}

// A horizontal line of the box between the two given corner or tee characters.
std::string RuleLine(std::string_view lead, char left, char right) {
  // The lead brings position and colour. The top line passes one of its own that moves 9 columns,
  // 7 and the 2 shadow cells it does not draw; the other rules pass BulletinPrefix.
  return Line(std::string(lead) + kBlank + left + std::string(kInteriorWidth, kBoxHorizontal) +
              right + kBlank);
}

std::string AnsiChampionLine(const ScoreEntry& champion) {
  // The amount is cut first and the name gets what is left, so the subtraction for the name cannot
  // fall below 0 and a long name gives way to the amount.
  const std::string amount = Left(FormatMoney(champion.score), kAnsiChampionRoom);
  const std::string name = Left(champion.name, kAnsiChampionRoom - amount.size());
  const auto w = static_cast<std::int64_t>(name.size() + amount.size() + 6);
  // With a name of 10 and an amount of 4, w is 20, left is 18 and right is 17. The text with its
  // blanks takes w + 2, and 18 + 22 + 17 gives 57.
  const std::int64_t left = RoundHalfEven((56.0 - static_cast<double>(w)) / 2.0);
  const std::int64_t right = 55 - w - left;
  // The 0 in the red on white sequences also clears the bold, so the last one before the right pad
  // has to set 1 again for the border and the lines below.
  return Line(BulletinPrefix() + kBlank + kBoxVertical + Blanks(static_cast<std::size_t>(left)) +
              Esc("[0;31;47m") + kBlank + name + kBlank + Esc("[1;34m") + "with" +
              Esc("[0;31;47m") + kBlank + amount + kBlank + Esc("[1;36;44m") +
              Blanks(static_cast<std::size_t>(right)) + kBoxVertical + kBlank);
}

std::string AnsiRankRow(const ScoreEntry& entry, int rank) {
  std::string row =
      BulletinPrefix() + kBlank + kBoxVertical + kBlank + Esc("[31m") + RankText(rank);
  // A slot without a name still gives a full row of blanks, so the box keeps its height when there
  // are fewer players than ranks.
  if (entry.name.empty()) {
    row += Blanks(kAnsiEmptyRowWidth);
  } else {
    row += Esc("[37m") + LeftAligned(entry.name, kAnsiNameWidth) + Esc("[33m") +
           LeftAligned(entry.date, kAnsiDateWidth) + Esc("[37m") +
           RightAligned(FormatMoney(entry.score), kAnsiAmountWidth);
  }
  // The colour goes back to cyan here, or the right border would take the colour of the last
  // field.
  return Line(row + Esc("[36m") + "  " + kBoxVertical + kBlank);
}

std::string PlainChampionLine(const ScoreEntry& champion) {
  const std::string with = " with ";
  const std::size_t room = kPlainChampionRoom - with.size();
  const std::string amount = Left(FormatMoney(champion.score), room);
  const std::string name = Left(champion.name, room - amount.size());
  const std::string text = name + with + amount;
  // A name of 10 and an amount of 4 make a text of 20 and a pad of 9. The pad must not be
  // negative, because the cast would turn it into a huge count.
  const std::int64_t pad = RoundHalfEven(
      (static_cast<double>(kPlainWidth) - static_cast<double>(text.size())) / 2.0 - 1.0);
  return Line(Blanks(static_cast<std::size_t>(pad)) + text);
}

std::string PlainRankRow(const ScoreEntry& entry, int rank) {
  if (entry.name.empty()) return Line(RankText(rank) + Blanks(kPlainEmptyRowWidth));
  return Line(RankText(rank) + LeftAligned(entry.name, kPlainNameWidth) +
              RightAligned(FormatMoney(entry.score), kPlainAmountWidth));
}

// "Top 10" for the bulletins; always two digits, so the heading keeps its width.
std::string TopHeading(int ranks) { return "Top " + std::to_string(ranks); }

// Ten ranks end at slot 11. The bound at the last slot keeps a larger count from reading past the
// table.
int LastRankSlot(int ranks) { return std::min(kFirstRankSlot + ranks - 1, ScoreTable::kLastSlot); }

}  // namespace

std::string SpacedTitle(std::string_view titleText) {
  const std::string capitals = Capitals(titleText);
  std::string spaced;
  bool wordBreak = false;
  for (const char c : capitals) {
    if (c == kBlank) {
      // A blank is only remembered, and the gap is written when the next letter comes. Runs of
      // blanks thus count once, and those at either end leave nothing: " ab  cd " becomes "A B  C
      // D".
      wordBreak = !spaced.empty();
      continue;
    }
    if (!spaced.empty()) spaced += wordBreak ? "  " : " ";
    spaced += c;
    wordBreak = false;
  }
  return spaced;
}

// The rows follow the order of the slots and nothing is sorted here, so the table must come in
// sorted.
std::string AnsiBulletinText(const ScoreTable& table, std::string_view titleText, int ranks) {
  std::string text;
  // The home after the clear: today's terminals leave the cursor where it was on a clear, and
  // the board shows the file as it is.
  text +=
      RuleLine(Esc("[2J") + Esc("[H") + Esc("[9C") + Esc("[0;1;36;44m"), kBoxTopLeft, kBoxTopRight);
  // The parts add up to the interior: 18 + 38 + 1. The title has 35 of the 38 columns, after its 3
  // blanks.
  text += FramedLine(Blanks(18) + Esc("[37m") +
                     LeftAligned(Blanks(3) + SpacedTitle(titleText), kTitleFieldWidth) +
                     Esc("[36m") + kBlank);
  text +=
      FramedLine(Blanks(26) + Esc("[31m") + TopHeading(ranks) + Blanks(24) + Esc("[36m") + kBlank);
  text += RuleLine(BulletinPrefix(), kBoxLeftTee, kBoxRightTee);
  text += FramedLine(Blanks(17) + Esc("[31m") + "* " + Esc("[33m") + "Last Months Champion " +
                     Esc("[31m") + "*" + Blanks(15) + Esc("[36m") + kBlank);
  text += AnsiChampionLine(table.slots[1]);
  text += RuleLine(BulletinPrefix(), kBoxLeftTee, kBoxRightTee);
  for (int slot = kFirstRankSlot; slot <= LastRankSlot(ranks); ++slot) {
    text += AnsiRankRow(table.slots[slot], slot - 1);
  }
  text += RuleLine(BulletinPrefix(), kBoxBottomLeft, kBoxBottomRight);
  // The shadow starts at the same column as the side shadow, and the final reset keeps the box
  // colours from running into whatever is shown next.
  text += Line(Esc("[44m") + Esc("[7C") + Esc("[34;40m") +
               std::string(kBottomShadowWidth, kDarkShade) + Esc("[0m"));
  return text;
}

// This text has the same order of parts as the ANSI one but no escape sequences, and its player
// rows leave out the date.
std::string PlainBulletinText(const ScoreTable& table, std::string_view titleText, int ranks) {
  const std::string doubleRule(kPlainWidth, '=');
  std::string text;
  text += Line(Blanks(12) + SpacedTitle(titleText) + Blanks(5));
  text += Line(Blanks(16) + TopHeading(ranks));
  text += Line(doubleRule);
  text += Line(Blanks(7) + "* Last Months Champion *");
  text += PlainChampionLine(table.slots[1]);
  text += Line(std::string(kPlainWidth, '-'));
  for (int slot = kFirstRankSlot; slot <= LastRankSlot(ranks); ++slot) {
    text += PlainRankRow(table.slots[slot], slot - 1);
  }
  text += Line(doubleRule);
  return text;
}

}  // namespace quarrigan
