// The instructions from the menu and the bulletins written by the exit, in whole visits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "testing/ansi.h"
#include "testing/fake_board.h"

namespace quarrigan {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;

// Title, new player, champion, statistics, then the instructions from the menu.
const std::string kToInstructions = "\r\r\r\r3\r";
// Needs a COLOR caller, because the colour codes are part of the text. The MONO tests look for the
// plain words instead.
const std::string kPrompt =
    ansi::kYellow + "Press [" + ansi::kRed + "ENTER" + ansi::kYellow + "] to continue...";

// The result keeps from and leaves out to. The search for to starts after from, so text before it
// cannot end the slice early. Without from the result is empty; without to it runs to the end of
// the text.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t start = text.find(from);
  if (start == std::string::npos) return {};
  const std::size_t end = text.find(to, start + from.size());
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(Instructions, ColoursPageBreaksAndUnknownCodes) {
  auto board = FakeBoard::RemoteCaller("John Doe", "COLOR");
  // Items are read in pairs, a text and then its colour number. 10, 11, 14 and 15 give green,
  // cyan, yellow and white. 9 is not a known code, so "Blue" leaves only a line end. "@" stops for
  // the prompt and clears the screen, and its 10 sends no green.
  board->WriteFile(kInstructionsFileName,
                   "\"Hello, caller\",10\r\n\"\",11\r\n\"Blue\",9\r\n\"  Indented\",14\r\n"
                   "\"@\",10\r\n\"Last\",15\r\n");
  // One Enter answers the "@" prompt and one the prompt at the end of the file; then 4 leaves from
  // the menu.
  board->caller.TypeAt(0ms, kToInstructions + "\r\r4\r");
  EXPECT_EQ(board->Run(), 0);
  // The slice stops at the next "Main Menu", so it also holds the start of the redrawn menu's
  // title.
  const std::string shown =
      Between(board->caller.Received(), "choice: " + ansi::kWhite + "3\r\n", "Main Menu");
  EXPECT_EQ(shown, "choice: " + ansi::kWhite + "3\r\n" + ansi::kClear + ansi::kGreen +
                       "Hello, caller\r\n" + ansi::kCyan + "\r\n" + "\r\n" + ansi::kYellow +
                       "  Indented\r\n" + kPrompt + "\r\n" + ansi::kClear + ansi::kWhite +
                       "Last\r\n" + kPrompt + "\r\n" + ansi::kClear + "\r\n" + ansi::kCyan +
                       "     Quarrigan ");
}

TEST(Instructions, ALineWithOneItemShiftsThePairing) {
  auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
  // "Alone" takes "Next" as its colour code, "10" pairs with "Third", "12" with 15.
  board->WriteFile(kInstructionsFileName, "\"Alone\"\r\n\"Next\",10\r\n\"Third\",12\r\n15\r\n");
  board->caller.TypeAt(0ms, kToInstructions + "\r4\r");
  EXPECT_EQ(board->Run(), 0);
  const std::string shown = Between(board->caller.Received(), "choice: 3\r\n", "Main Menu");
  // "Next" and "Third" are no colour codes, so the first two pairs each leave a blank line. Only
  // "12", paired with 15, is shown.
  EXPECT_EQ(shown,
            "choice: 3\r\n\r\n\r\n12\r\nPress [ENTER] to continue...\r\n\r\n     Quarrigan ");
}

TEST(Instructions, EmptyFileAndTrailingPageBreak) {
  // The end of the file prompts once by itself, even when empty. A closing "@" adds its own prompt
  // before that one, which makes two.
  for (const auto& [contents, prompts] :
       std::vector<std::pair<std::string, int>>{{"", 1}, {"\"Only\",15\r\n\"@\",10\r\n", 2}}) {
    auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
    board->WriteFile(kInstructionsFileName, contents);
    board->caller.TypeAt(0ms, kToInstructions + "\r\r4\r");
    EXPECT_EQ(board->Run(), 0);
    const std::string shown = Between(board->caller.Received(), "choice: 3\r\n", "Main Menu");
    std::size_t count = 0;
    // Starting again at at + 1 steps past the match just counted; starting at at would find it
    // forever.
    for (std::size_t at = shown.find("Press [ENTER]"); at != std::string::npos;
         at = shown.find("Press [ENTER]", at + 1)) {
      ++count;
    }
    EXPECT_EQ(count, static_cast<std::size_t>(prompts)) << contents;
  }
}

TEST(Instructions, MissingFileIsAFailure) {
  auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
  board->RemoveFile(kInstructionsFileName);
  board->caller.TypeAt(0ms, kToInstructions);
  EXPECT_EQ(board->Run(), 1);
  EXPECT_THAT(board->caller.Received(), HasSubstr("File not found\r\n"));
  EXPECT_THAT(board->ErrorLogLines(), ElementsAre(StartsWith("Quarrigan ERROR 53 on "),
                                                  "  Quarr.txt: open: No such file or directory"));
}

TEST(Instructions, ACutShortFileIsAFailureNamingIt) {
  auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
  // One item is half a pair, so the read for the colour meets the end of the file. The six items
  // of the shifted file above pair up and end without an error.
  board->WriteFile(kInstructionsFileName, "\"A text without its colour\"\r\n");
  board->caller.TypeAt(0ms, kToInstructions);
  EXPECT_EQ(board->Run(), 1);
  EXPECT_THAT(board->ErrorLogLines(), ElementsAre(StartsWith("Quarrigan ERROR 62 on "),
                                                  "  Quarr.txt: read: input past end of file"));
}

TEST(Instructions, TheShippedFileReadsFromTheMenu) {
  auto board = FakeBoard::RemoteCaller("John Doe", "COLOR");
  std::filesystem::copy_file(std::string(QUARRIGAN_SOURCE_DIR) + "/data/Quarr.txt",
                             board->Path(kInstructionsFileName));
  board->caller.TypeAt(0ms, kToInstructions + "\r\r\r\r\r\r4\r");
  EXPECT_EQ(board->Run(), 0);
  // A status of 0 is not enough here, since a visit forced off by the sysop also returns 0.
  EXPECT_EQ(board->door().exitReason, ExitReason::kQuitAtMenu);
  EXPECT_THAT(board->caller.Received(), HasSubstr("ODD"));
}

TEST(Bulletins, WrittenAfterTheSaveWithTheNewAccount) {
  auto board = FakeBoard::RemoteCaller("John Doe", "COLOR");
  board->WriteScores({{"Champ", "12-01-2026", " 900"}, {"Ann Lee", "12-21-2026", " 250"}});
  board->caller.TypeAt(0ms, "\r\r\r\r4\r");
  EXPECT_EQ(board->Run(), 0);
  const std::string plain = board->ReadFile("TOP10.TXT");
  // The first record is the champion and takes no rank, so Ann Lee leads the list. Names are
  // padded to 31 columns: 7 letters and 24 spaces, or 8 and 23.
  EXPECT_THAT(plain, HasSubstr(" 1. Ann Lee" + std::string(24, ' ') + "$250\r\n" + " 2. John Doe" +
                               std::string(23, ' ') + "$100\r\n"));
  EXPECT_THAT(plain, HasSubstr("Champ with $900\r\n"));
  // Today's terminals do not home the cursor on a clear; the board shows this file as it is.
  EXPECT_THAT(board->ReadFile("TOP10.ANS"), StartsWith("\x1b[2J\x1b[H\x1b[9C"));
}

TEST(Bulletins, UnwritablePathFailsAfterTheScoresAreSaved) {
  for (int failing : {5, 6}) {
    auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
    board->SetConfigLine(failing, "missing-folder/TOP10");
    board->caller.TypeAt(0ms, "\r\r\r\r4\r");
    EXPECT_EQ(board->Run(), 1) << failing;
    EXPECT_THAT(board->ReadFile(kScoreFileName), HasSubstr("\"John Doe\",\"12-22-2026\",\" 100\""));
    // The bulletin is first written to a temporary beside its target, so the missing folder shows
    // when that is opened. The end of the temporary's name varies, hence the pattern.
    EXPECT_THAT(board->ErrorLogLines(),
                ElementsAre(HasSubstr("ERROR 76 on"),
                            MatchesRegex("  missing-folder/TOP10\\.tmp\\.[0-9.]+: open: No such "
                                         "file or directory")))
        << failing;
    // The ANSI bulletin comes first and is whole when the plain one fails.
    EXPECT_EQ(board->Exists("TOP10.ANS"), failing == 6) << failing;
    // The visit is still closed in the caller log, with no reason after the time.
    EXPECT_EQ(board->LogLines().back(), "\"OUT: 14:30 \"");
  }
}

TEST(ScoreFile, EmptyOrCutShortIsACleanFailure) {
  // No bytes, a record short of its third field, and blanks alone: a table needs at least its
  // whole first record.
  for (const std::string contents : {"", "\"Champ\",\"12-01-2026\"", "   "}) {
    auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
    board->WriteFile(kScoreFileName, contents);
    EXPECT_EQ(board->Run(), 1) << contents;
    // A file that could not be read must stay byte for byte as it was, not be replaced by a new
    // table.
    EXPECT_EQ(board->ReadFile(kScoreFileName), contents);
    EXPECT_THAT(board->ErrorLogLines(),
                ElementsAre(HasSubstr("ERROR 62 on"), "  Quarr.dat: read: input past end of file"))
        << contents;
  }
}

}  // namespace
}  // namespace quarrigan
