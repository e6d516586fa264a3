// Whole visits against a door folder that other nodes share: saves applied to the score file
// as it is at the moment of the save, the lock and its bound, stale temporaries, failures of
// every file operation, and what the sysop is told.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "game/score_file.h"
#include "runtime/error_numbers.h"
#include "runtime/keys.h"
#include "runtime/text.h"
#include "testing/fake_board.h"

namespace quarrigan {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

const std::string kToday = "12-22-2026";
// Title, champion, statistics, then leave from the menu: a returning player's short visit.
const std::string kReturningAndLeaving = "\r\r\r4\r";
// Title, new-player screen, champion, statistics, leave.
const std::string kNewAndLeaving = "\r\r\r\r4\r";

std::string Record(const std::string& name, const std::string& date, const std::string& score) {
  return RecordLine({name, date, score});
}

// A record as FakeBoard::Lines gives it, without its line end.
std::string RecordText(const std::string& name, const std::string& date, const std::string& score) {
  const std::string line = Record(name, date, score);
  return line.substr(0, line.size() - 2);
}

// Runs action once, just before the door's first attempt at the score file's lock: what
// another node does between this visit's start and its save.
void BeforeTheLock(FakeBoard& board, std::function<void()> action) {
  board.files().SetFaultHook(
      [&board, action, done = false](const char* operation, const std::string& path) mutable {
        if (!done && std::strcmp(operation, "lock") == 0 && path == board.Path(kScoreLockName)) {
          done = true;
          action();
        }
        return 0;
      });
}

TEST(SharedScoreFile, SaveKeepsWhatOtherNodesSavedMeanwhile) {
  auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
  board->WriteScores({{"Champ", "12-01-2026", " 900"},
                      {"Ann Lee", "12-21-2026", " 300"},
                      {"John Doe", "12-20-2026", " 250"}});
  BeforeTheLock(*board, [&] {
    // Ann played on another node, and a new player arrived there.
    board->WriteScores({{"Champ", "12-01-2026", " 900"},
                        {"Ann Lee", kToday, " 50"},
                        {"John Doe", "12-20-2026", " 250"},
                        {"Bob Ray", kToday, " 400"}});
  });
  board->caller.TypeAt(0ms, kReturningAndLeaving);
  EXPECT_EQ(board->Run(), 0);
  EXPECT_EQ(board->ReadFile(kScoreFileName),
            Record("Champ", "12-01-2026", " 900") + Record("Bob Ray", kToday, " 400") +
                Record("John Doe", kToday, " 250") + Record("Ann Lee", kToday, " 50"));
  // The bulletins come from the same table.
  const std::string plain = board->ReadFile("TOP10.TXT");
  EXPECT_THAT(plain, HasSubstr(" 1. Bob Ray" + std::string(24, ' ') + "$400\r\n" + " 2. John Doe" +
                               std::string(23, ' ') + "$250\r\n" + " 3. Ann Lee" +
                               std::string(25, ' ') + "$50\r\n"));
}

TEST(SharedScoreFile, NewPlayerIsAddedToTheFileAsItIsAtTheSave) {
  auto board = FakeBoard::RemoteCaller("Jane Roe", "MONO");
  board->WriteScores({{"", "12-01-2026", ""}});
  BeforeTheLock(*board, [&] {
    board->WriteScores({{"", "12-01-2026", ""}, {"Ann Lee", kToday, " 120"}});
  });
  board->caller.TypeAt(0ms, kNewAndLeaving);
  EXPECT_EQ(board->Run(), 0);
  EXPECT_EQ(board->ReadFile(kScoreFileName), Record("", "12-01-2026", "") +
                                                 Record("Ann Lee", kToday, " 120") +
                                                 Record("Jane Roe", kToday, " 100"));
}

TEST(SharedScoreFile, OnlyOneNodeCrownsTheMonthsChampion) {
  auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
  board->WriteScores({{"Old Champ", "11-01-2026", " 800"}, {"Ann Lee", "11-30-2026", " 700"}});
  // Another node's visit started the month after this one loaded November's table, and its
  // caller has saved since.
  const std::string december =
      Record("Ann Lee", kToday, " 700") + Record("Bob Ray", kToday, " 150");
  BeforeTheLock(*board, [&] { board->WriteFile(kScoreFileName, december); });
  board->caller.TypeAt(0ms, kNewAndLeaving);
  EXPECT_EQ(board->Run(), 0);
  EXPECT_EQ(board->ReadFile(kScoreFileName), Record("Ann Lee", kToday, " 700") +
                                                 Record("Bob Ray", kToday, " 150") +
                                                 Record("John Doe", kToday, " 100"));
}

TEST(SharedScoreFile, FieldsOfTheScoreFileEnterWithoutControlBytes) {
  auto board = FakeBoard::RemoteCaller("John Doe", "COLOR");
  board->WriteScores({{"\x1b[2JEvil\x07", "12-01-2026\x1b", " 900\x01"},
                      {"Ann Lee", "12-21\x1b[5m-2026", " 300"}});
  board->caller.TypeAt(0ms, kNewAndLeaving);
  EXPECT_EQ(board->Run(), 0);
  EXPECT_EQ(board->ReadFile(kScoreFileName), Record("[2JEvil", "12-01-2026", " 900") +
                                                 Record("Ann Lee", "12-21[5m-2026", " 300") +
                                                 Record("John Doe", kToday, " 100"));
  EXPECT_THAT(board->caller.Received(), Not(HasSubstr("\x1b[2JEvil")));
  EXPECT_THAT(board->ReadFile("TOP10.ANS"), Not(HasSubstr("\x1b[5m")));
  EXPECT_THAT(board->ReadFile("TOP10.TXT"), HasSubstr("[2JEvil with $900"));
}

TEST(SharedScoreFile, StaleTemporariesDoNotStopTheSaveAndAreRemoved) {
  auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
  board->WriteFile("Quarr.dat.tmp", "killed");
  for (int i = 1; i < 99; ++i) board->WriteFile("Quarr.dat.tmp" + std::to_string(i), "killed");
  board->WriteFile("TOP10.ANS.tmp.77.0", "killed");
  board->caller.TypeAt(0ms, kNewAndLeaving);
  EXPECT_EQ(board->Run(), 0);
  EXPECT_THAT(board->ReadFile(kScoreFileName), HasSubstr(Record("John Doe", kToday, " 100")));
  EXPECT_FALSE(board->Exists("Quarr.dat.tmp"));
  EXPECT_FALSE(board->Exists("Quarr.dat.tmp98"));
  EXPECT_FALSE(board->Exists("TOP10.ANS.tmp.77.0"));
}

TEST(ScoreFileText, EmptyLinesAfterTheLastRecordAreIgnored) {
  // What editors leave at the end of a file.
  for (const std::string tail : {"\r\n", "\r\n\r\n", "\n\n", "   \r\n\t\r\n", "  "}) {
    auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
    board->WriteFile(kScoreFileName, Record("", "12-01-2026", "") +
                                         Record("John Doe", "12-20-2026", " 250") + tail);
    board->caller.TypeAt(0ms, kReturningAndLeaving);
    EXPECT_EQ(board->Run(), 0) << tail;
    EXPECT_EQ(board->ReadFile(kScoreFileName),
              Record("", "12-01-2026", "") + Record("John Doe", kToday, " 250"))
        << tail;
  }
}

TEST(SharedScoreFile, AVisitPastMidnightIsStampedWithTheDayItBegan) {
  for (const bool newcomer : {false, true}) {
    auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
    board->clock = ManualClock{2026, 12, 22, 23, 59, 0};
    if (!newcomer) board->WriteScores({{"", "12-01-2026", ""}, {"John Doe", "12-21-2026", " 250"}});
    // Into the menu before midnight; the listing and the leaving after it.
    board->caller.TypeAt(0ms, newcomer ? "\r\r\r\r" : "\r\r\r");
    board->caller.TypeAt(2min, "2\r\r4\r");
    EXPECT_EQ(board->Run(), 0) << newcomer;
    EXPECT_EQ(board->clock.DateText(), "12-23-2026");
    EXPECT_THAT(board->caller.Received(), HasSubstr(kToday)) << newcomer;
    EXPECT_THAT(board->caller.Received(), Not(HasSubstr("12-23-2026"))) << newcomer;
    EXPECT_THAT(board->ReadFile(kScoreFileName),
                HasSubstr(Record("John Doe", kToday, newcomer ? " 100" : " 250")))
        << newcomer;

    // The next day's visit plays.
    auto nextDay = FakeBoard::AnotherNode(*board);
    nextDay->clock = ManualClock{2026, 12, 23, 10, 0, 0};
    nextDay->caller.TypeAt(0ms, kReturningAndLeaving);
    EXPECT_EQ(nextDay->Run(), 0) << newcomer;
    EXPECT_EQ(nextDay->door().exitReason, ExitReason::kQuitAtMenu) << newcomer;
    EXPECT_THAT(nextDay->ReadFile(kScoreFileName), HasSubstr("\"John Doe\",\"12-23-2026\","))
        << newcomer;
  }
}

// A table with one free place: the header and 49 players.
std::vector<std::vector<std::string>> OnePlaceLeft() {
  std::vector<std::vector<std::string>> records = {{"", "12-01-2026", ""}};
  for (int i = 1; i <= 49; ++i) {
    records.push_back({"Player " + std::to_string(i), "12-21-2026", NumberText(1000 - i)});
  }
  return records;
}

// The other node's caller: a newcomer who would leave from the menu at once.
std::unique_ptr<FakeBoard> SecondNewcomer(FakeBoard& first) {
  auto second = FakeBoard::AnotherNode(first);
  first.SetDoorInfoLine(1, "Bob Two");  // the first visit has read the shared drop file
  second->caller.TypeAt(0ms, kNewAndLeaving);
  return second;
}

void ExpectToldNoRoom(FakeBoard& board) {
  EXPECT_EQ(board.door().exitReason, ExitReason::kNoRoom);
  EXPECT_THAT(board.caller.Received(), HasSubstr("Sorry, there is no room available in"));
  EXPECT_THAT(board.caller.Received(), Not(HasSubstr("Your name was not found")));
  EXPECT_THAT(board.caller.Received(), Not(HasSubstr("Main Menu")));
}

TEST(SharedScoreFile, ANewcomersPlaceIsTakenWhenHeIsAdmitted) {
  auto first = FakeBoard::RemoteCaller("Ann One", "MONO");
  first->WriteScores(OnePlaceLeft());
  first->caller.TypeAt(0ms, "\r\r\r\r");
  first->caller.TypeAt(10s, "4\r");
  std::unique_ptr<FakeBoard> second;
  // While the first plays, a second newcomer calls on another node.
  first->WhenShown("Main Menu", [&] {
    EXPECT_THAT(first->ReadFile(kScoreFileName), HasSubstr(Record("Ann One", kToday, " 100")));
    second = SecondNewcomer(*first);
    EXPECT_EQ(second->Run(), 0);
  });
  EXPECT_EQ(first->Run(), 0);
  ASSERT_NE(second, nullptr);
  ExpectToldNoRoom(*second);
  const std::vector<std::string> lines = first->Lines(kScoreFileName);
  EXPECT_EQ(lines.size(), 51u);
  EXPECT_THAT(lines, Contains(RecordText("Ann One", kToday, " 100")));
  EXPECT_THAT(lines, Not(Contains(HasSubstr("Bob Two"))));
}

TEST(SharedScoreFile, ANewcomerIsAdmittedByTheFileAsItIsWhenHeArrives) {
  // The second visit loaded the table with its one free place; the first took it and saved
  // before the second was through its title.
  auto second = FakeBoard::RemoteCaller("Bob Two", "MONO");
  second->WriteScores(OnePlaceLeft());
  second->caller.TypeAt(0ms, kNewAndLeaving);
  std::unique_ptr<FakeBoard> first;
  BeforeTheLock(*second, [&] {
    first = FakeBoard::AnotherNode(*second);
    second->SetDoorInfoLine(1, "Ann One");
    first->caller.TypeAt(0ms, kNewAndLeaving);
    EXPECT_EQ(first->Run(), 0);
  });
  EXPECT_EQ(second->Run(), 0);
  ASSERT_NE(first, nullptr);
  ExpectToldNoRoom(*second);
  EXPECT_THAT(second->Lines(kScoreFileName), Contains(RecordText("Ann One", kToday, " 100")));
  EXPECT_THAT(second->Lines(kScoreFileName), Not(Contains(HasSubstr("Bob Two"))));
}

TEST(SharedScoreFile, ANewcomerWhoseVisitIsNotSavedGivesHisPlaceBack) {
  const struct {
    const char* what;
    std::function<void(FakeBoard&)> end;
    ExitReason reason;
  } cases[] = {
      {"forced off", [](FakeBoard& board) { board.keyboard.PressAt(20s, ExtendedKey(kScanF10)); },
       ExitReason::kForcedOff},
      {"a failure",
       [](FakeBoard& board) {
         board.RemoveFile(kInstructionsFileName);
         board.caller.TypeAt(20s, "3\r");
       },
       ExitReason::kFailure},
  };
  for (const auto& c : cases) {
    auto board = FakeBoard::RemoteCaller("Ann One", "MONO");
    board->WriteScores({{"", "12-01-2026", ""}, {"Player 1", "12-21-2026", " 300"}});
    board->caller.TypeAt(0ms, "\r\r\r\r");
    c.end(*board);
    // Another node saves while this visit plays; the give-back keeps what it saved.
    std::unique_ptr<FakeBoard> other;
    board->WhenShown("Main Menu", [&] {
      EXPECT_THAT(board->ReadFile(kScoreFileName), HasSubstr("Ann One")) << c.what;
      other = SecondNewcomer(*board);
      EXPECT_EQ(other->Run(), 0) << c.what;
    });
    board->Run();
    EXPECT_EQ(board->door().exitReason, c.reason) << c.what;
    EXPECT_EQ(board->ReadFile(kScoreFileName), Record("", "12-01-2026", "") +
                                                   Record("Player 1", "12-21-2026", " 300") +
                                                   Record("Bob Two", kToday, " 100"))
        << c.what;
  }
}

// A newcomer's place holds his result once it is saved, whatever cuts the visit short around
// the save: a hang-up on the welcome screen saves the $100 he was given, and a save that fails
// after its file was put in place (the folder's flush) is not taken back by the failure's exit.
TEST(SharedScoreFile, ANewcomersSavedPlaceIsKeptWhateverEndsTheVisit) {
  {
    auto board = FakeBoard::RemoteCaller("Ann One", "MONO");
    board->caller.TypeAt(0ms, "\r");
    board->caller.DropCarrierWhenSent("of $100 dollars.");
    EXPECT_EQ(board->Run(), 0);
    EXPECT_EQ(board->door().exitReason, ExitReason::kCarrierDropped);
    EXPECT_EQ(board->Lines(kScoreFileName).back(), RecordText("Ann One", kToday, " 100"));
  }
  {
    auto board = FakeBoard::RemoteCaller("Ann One", "MONO");
    board->caller.TypeAt(0ms, kNewAndLeaving);
    // The folder is flushed at his admission and again at the save: the second one fails.
    const std::string folder = board->Path("");
    int folderFlushes = 0;
    board->files().SetFaultHook([&](const char* operation, const std::string& path) {
      if (std::strcmp(operation, "fsync") != 0 || path + "/" != folder) return 0;
      return ++folderFlushes == 2 ? EIO : 0;
    });
    EXPECT_EQ(board->Run(), 1);
    EXPECT_EQ(board->Lines(kScoreFileName).back(), RecordText("Ann One", kToday, " 100"));
  }
}

TEST(SharedScoreFile, AResultBelongsToTheMonthItsVisitBeganIn) {
  // The visit of the old month plays one $100 turn; meanwhile another node starts the new
  // month. The other node's clock is at the new month's first day: only the overlap matters.
  for (const bool win : {true, false}) {
    auto board = FakeBoard::OneTurnOfAHundred(win);
    std::unique_ptr<FakeBoard> newMonth;
    board->WhenShown("Found it.", [&] {
      newMonth = SecondNewcomer(*board);
      newMonth->clock = ManualClock{2027, 1, 1, 0, 5, 0};
      EXPECT_EQ(newMonth->Run(), 0) << win;
    });
    EXPECT_EQ(board->Run(), 0) << win;
    EXPECT_EQ(board->door().money, win ? 350 : 150) << win;
    // One champion, the best of the old month; the new table without old-month money.
    const std::string champion =
        win ? Record("John Doe", "01-01-2027", " 350") : Record("Ann Lee", "01-01-2027", " 300");
    EXPECT_EQ(board->ReadFile(kScoreFileName), champion + Record("Bob Two", "01-01-2027", " 100"))
        << win;
    EXPECT_THAT(board->ReadFile("TOP10.TXT"),
                HasSubstr(win ? "John Doe with $350" : "Ann Lee with $300"))
        << win;

    // His next visit starts the new month as any other caller's.
    auto nextVisit = FakeBoard::AnotherNode(*board);
    board->SetDoorInfoLine(1, "John Doe");
    nextVisit->clock = ManualClock{2027, 1, 1, 0, 30, 0};
    nextVisit->caller.TypeAt(0ms, kNewAndLeaving);
    EXPECT_EQ(nextVisit->Run(), 0) << win;
    EXPECT_THAT(nextVisit->caller.Received(), HasSubstr("Your name was not found")) << win;
    EXPECT_EQ(nextVisit->ReadFile(kScoreFileName), champion +
                                                       Record("Bob Two", "01-01-2027", " 100") +
                                                       Record("John Doe", "01-01-2027", " 100"))
        << win;
  }
}

TEST(SharedScoreFile, ALockHeldTooLongIsAFailureNamingTheLockFile) {
  auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
  board->WriteScores({{"", "12-01-2026", ""}, {"John Doe", "12-20-2026", " 250"}});
  const std::string before = board->ReadFile(kScoreFileName);
  // A node that holds the lock and never lets go.
  const int holder = open(board->Path(kScoreLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(holder, 0);
  struct flock request {};
  request.l_type = F_WRLCK;
  request.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(holder, F_OFD_SETLK, &request), 0);
  board->files().SetLockWaitLimit(20ms);
  board->caller.TypeAt(0ms, kReturningAndLeaving);
  EXPECT_EQ(board->Run(), 1);
  close(holder);
  EXPECT_EQ(board->ReadFile(kScoreFileName), before);
  EXPECT_THAT(board->ErrorLogLines(),
              ElementsAre(StartsWith("Quarrigan ERROR 75 on"),
                          "  Quarr.dat.lck: lock: still held by another process after 20 ms"));
  ASSERT_EQ(board->door().failures.size(), 1u);
  EXPECT_EQ(board->door().failures[0].detail,
            "Quarr.dat.lck: lock: still held by another process after 20 ms");
}

TEST(SharedScoreFile, TheLockIsFreeWheneverTheDoorWaitsForTheCaller) {
  auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
  // A whole day of $0 wagers, then the listing question, asked after the save.
  std::string typed = kNewAndLeaving.substr(0, 4) + "1\r\r";
  for (int turn = 0; turn < 15; ++turn) typed += "0;O;y\r";
  board->caller.TypeAt(0ms, typed);
  board->caller.TypeAt(5s, "y\r\r\r");
  PosixFileSystem otherNode(board->Path(""));
  otherNode.SetLockWaitLimit(0ms);
  int waitsAfterTheSave = 0;
  int heldDuringAWait = 0;
  board->wait().SetObserver([&] {
    try {
      otherNode.LockExclusive(kScoreLockName);
    } catch (const RuntimeFailure&) {
      ++heldDuringAWait;
    }
    if (board->ReadFile(kScoreFileName).find("John Doe") != std::string::npos) {
      ++waitsAfterTheSave;
    }
  });
  EXPECT_EQ(board->Run(), 0);
  EXPECT_EQ(board->door().exitReason, ExitReason::kGameComplete);
  EXPECT_EQ(heldDuringAWait, 0);
  EXPECT_GT(waitsAfterTheSave, 0);
}

TEST(SharedScoreFile, ASaveThatCouldNotBeMadeFailsBeforeTheCallerPlays) {
  const struct {
    const char* operation;
    const char* file;  // the start of the name it works on
    int errnoValue;
    int number;
  } cases[] = {
      {"open", "Quarr.dat.lck", EACCES, kErrorPermissionDenied},
      {"lock", "Quarr.dat.lck", ENOLCK, kErrorPathFileAccess},
      {"open", "Quarr.dat.tmp.", EROFS, kErrorPermissionDenied},
      {"open", "Quarr.dat.tmp.", ENOSPC, kErrorDiskFull},
      {"unlink", "Quarr.dat.tmp.", EACCES, kErrorPermissionDenied},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.operation) + " " + c.file;
    auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
    board->WriteScores({{"", "12-01-2026", ""}, {"John Doe", "12-20-2026", " 250"}});
    const std::string before = board->ReadFile(kScoreFileName);
    const std::string prefix = board->Path(c.file);
    board->files().SetFaultHook([&](const char* operation, const std::string& path) {
      return std::strcmp(operation, c.operation) == 0 && path.rfind(prefix, 0) == 0 ? c.errnoValue
                                                                                    : 0;
    });
    board->caller.TypeAt(0ms, kReturningAndLeaving);
    EXPECT_EQ(board->Run(), 1) << what;
    EXPECT_THAT(board->caller.Received(), Not(HasSubstr("V e r s i o n"))) << what;
    EXPECT_EQ(board->ReadFile(kScoreFileName), before) << what;
    // The sysop reads the file's name in the error log.
    EXPECT_THAT(board->ErrorLogLines(),
                ElementsAre(StartsWith("Quarrigan ERROR " + std::to_string(c.number) + " on"),
                            StartsWith(std::string("  ") + c.file)))
        << what;
    ASSERT_EQ(board->door().failures.size(), 1u) << what;
    EXPECT_THAT(board->door().failures[0].detail, StartsWith(c.file)) << what;
    EXPECT_THAT(board->door().failures[0].detail, HasSubstr(std::string(": ") + c.operation + ": "))
        << what;
  }
}

TEST(SysopReport, AFailureIsNamedWithTheFileTheOperationAndTheSystemsMessage) {
  const struct {
    const char* scores;  // nullptr: no score file
    const char* report;
  } cases[] = {
      {nullptr, "quarrigan: Quarr.dat: open: No such file or directory (error 53)"},
      {"", "quarrigan: Quarr.dat: read: input past end of file (error 62)"},
  };
  for (const auto& c : cases) {
    auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
    if (c.scores) {
      board->WriteFile(kScoreFileName, c.scores);
    } else {
      board->RemoveFile(kScoreFileName);
    }
    EXPECT_EQ(board->Run(), 1);
    ASSERT_EQ(board->door().failures.size(), 1u) << c.report;
    const RuntimeFailure& failure = board->door().failures[0];
    EXPECT_EQ(FailureReport(failure.number, failure.detail), c.report);
  }
}

// Every file the door reads is read up to a bound of its kind, and every reader names its
// file when the file is too large or cut short, in the failure and in the error log.
TEST(SysopReport, EveryReaderNamesItsFileAndStopsAtItsBound) {
  const std::string huge = std::string(64 * 1024, ' ') + "\r\n";
  const struct {
    std::string file, contents, typed;
    int number;
    std::string detail;
  } cases[] = {
      {kConfigFileName, huge, "", 75, "Quarr.Cfg: read: larger than 64 KB"},
      {kConfigFileName, "Board\r\nSam\r\n", "", 62, "Quarr.Cfg: read: input past end of file"},
      {"CALLINFO.BBS", "John Doe\r\n" + huge, "", 75, "CALLINFO.BBS: read: larger than 64 KB"},
      {kScoreFileName, huge, "", 75, "Quarr.dat: read: larger than 64 KB"},
      {kInstructionsFileName, huge, "\r\r\r\r3\r", 75, "Quarr.txt: read: larger than 64 KB"},
      {kInstructionsFileName, "\"Only a text\"\r\n", "\r\r\r\r3\r", 62,
       "Quarr.txt: read: input past end of file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detail);
    auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
    board->WriteFile(c.file, c.contents);
    board->caller.TypeAt(0ms, c.typed);
    EXPECT_EQ(board->Run(), 1);
    EXPECT_EQ(board->door().exitReason, ExitReason::kFailure);
    ASSERT_EQ(board->door().failures.size(), 1u);
    EXPECT_EQ(board->door().failures[0].number, c.number);
    EXPECT_EQ(board->door().failures[0].detail, c.detail);
    EXPECT_THAT(board->ErrorLogLines(),
                ElementsAre(StartsWith("Quarrigan ERROR " + std::to_string(c.number) + " on "),
                            "  " + c.detail));
  }
}

// A name longer than any board writes, in an edited or old score file, is cut as a caller's
// name is, and the caller of that name is still found under it.
TEST(SharedScores, LongNamesInTheFileAreCutAndStillFound) {
  const std::string longName = "Bartholomew " + std::string(100, 'Q');
  auto board = FakeBoard::RemoteCaller(longName, "MONO");
  board->WriteScores({{"", "12-01-2026", ""}, {longName, "12-21-2026", " 250"}});
  board->caller.TypeAt(0ms, kReturningAndLeaving);
  EXPECT_EQ(board->Run(), 0);
  const std::string cut = longName.substr(0, 40);
  EXPECT_EQ(board->door().userName, cut);
  EXPECT_EQ(board->door().playerName, cut);
  EXPECT_EQ(board->door().money, 250);
  EXPECT_THAT(
      board->Lines(kScoreFileName),
      ElementsAre("\"\",\"12-01-2026\",\"\"", "\"" + cut + "\",\"" + kToday + "\",\" 250\""));
}

TEST(SysopReport, ABrokenCallerLineStillLeavesTheErrorLogLine) {
  auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
  // Every write to the caller fails, the trap's message included.
  board->caller.FailWritesWith(kErrorPathFileAccess);
  EXPECT_EQ(board->Run(), 1);
  EXPECT_THAT(board->ErrorLogLines(),
              ElementsAre("Quarrigan ERROR 75 on 12-22-2026 at 14:30:00",
                          "  caller line: write: failed as the test asked"));
  EXPECT_EQ(board->door().failures.size(), 2u);
}

// The hang-up changes the reason the log gives, never the failure: the program still fails.
TEST(SysopReport, AHangUpDuringTheTrapsMessageStillFailsAndLeavesTheErrorLogEntry) {
  auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
  board->RemoveFile(kScoreFileName);
  board->caller.DropCarrierWhenSent("Please notify SYSOP");
  EXPECT_EQ(board->Run(), 1);
  EXPECT_EQ(board->door().exitReason, ExitReason::kCarrierDropped);
  EXPECT_EQ(board->LogLines().back(), "\"OUT: 14:30 Carrier Dropped\"");
  EXPECT_THAT(board->ErrorLogLines(), ElementsAre(StartsWith("Quarrigan ERROR 53 on"),
                                                  "  Quarr.dat: open: No such file or directory"));
}

// One file operation of a visit, by its place in the visit's sequence of operations.
struct Operation {
  std::string name;
  std::string path;
};

struct FaultScenario {
  const char* what;
  std::vector<std::vector<std::string>> scores;
  std::string typed;
  // A score file the visit writes on its way, whole in itself: the new month's header.
  std::string alsoWhole = "";
};

void PrintTo(const FaultScenario& scenario, std::ostream* out) { *out << scenario.what; }

class EveryFileOperationFailed : public ::testing::TestWithParam<FaultScenario> {
 protected:
  std::unique_ptr<FakeBoard> Board() const {
    auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
    board->WriteScores(GetParam().scores);
    board->WriteFile("TOP10.ANS", "old ansi");
    board->WriteFile("TOP10.TXT", "old plain");
    board->caller.TypeAt(0ms, GetParam().typed);
    return board;
  }
};

TEST_P(EveryFileOperationFailed, LeavesTheOldFilesOrTheNewOnesWholeAndOneErrorLine) {
  // The visit without faults: its operations in order, and the files it leaves.
  std::vector<Operation> operations;
  auto clean = Board();
  clean->files().SetFaultHook([&](const char* operation, const std::string& path) {
    operations.push_back({operation, path});
    return 0;
  });
  ASSERT_EQ(clean->Run(), 0);
  ASSERT_GT(operations.size(), 30u);
  const char* kFiles[] = {kScoreFileName, "TOP10.ANS", "TOP10.TXT"};
  std::vector<std::string> newContents;
  for (const char* name : kFiles) newContents.push_back(clean->ReadFile(name));

  for (std::size_t failing = 0; failing < operations.size(); ++failing) {
    const Operation& operation = operations[failing];
    const std::string where = std::to_string(failing) + ": " + operation.name + " " +
                              operation.path.substr(operation.path.rfind('/') + 1);
    auto board = Board();
    std::vector<std::string> oldContents;
    for (const char* name : kFiles) oldContents.push_back(board->ReadFile(name));
    std::size_t count = 0;
    board->files().SetFaultHook(
        [&](const char*, const std::string&) { return count++ == failing ? EIO : 0; });
    const int status = board->Run();
    for (std::size_t i = 0; i < std::size(kFiles); ++i) {
      const std::string now = board->ReadFile(kFiles[i]);
      const bool whole =
          now == oldContents[i] || now == newContents[i] || (i == 0 && now == GetParam().alsoWhole);
      EXPECT_TRUE(whole) << where << " " << kFiles[i] << ": " << now;
    }
    // Listing the folder for stale temporaries is cleaning only; nothing else fails quietly.
    if (operation.name == "opendir") {
      EXPECT_EQ(status, 0) << where;
      continue;
    }
    EXPECT_EQ(status, 1) << where;
    // The entry names what failed: the file and the operation, then the system's reason.
    const std::string detail = board->door().failures.at(0).detail;
    EXPECT_THAT(detail, HasSubstr(": " + operation.name + ": Input/output error")) << where;
    EXPECT_THAT(board->ErrorLogLines(),
                ElementsAre(StartsWith("Quarrigan ERROR 75 on"), "  " + detail))
        << where;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Visits, EveryFileOperationFailed,
    ::testing::Values(FaultScenario{"ReturningPlayer",
                                    {{"", "12-01-2026", ""}, {"John Doe", "12-20-2026", " 250"}},
                                    kReturningAndLeaving},
                      FaultScenario{"NewMonth",
                                    {{"", "11-01-2026", ""}, {"Ann Lee", "11-20-2026", " 300"}},
                                    kNewAndLeaving,
                                    Record("Ann Lee", kToday, " 300")}),
    [](const auto& each) { return std::string(each.param.what); });

}  // namespace
}  // namespace quarrigan
