// Whole visits through start-up, the exit path and the error trap.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "runtime/keys.h"
#include "testing/ansi.h"
#include "testing/fake_board.h"

namespace quarrigan {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// Plays whole visits against a fake board and checks what each one leaves behind: the exit status,
// the bytes sent to the caller, the local screen, the logs, the score file and the door's final
// state. Each test first shapes the board's files and schedules keys, typing or carrier loss on
// the fake clock, then calls Run, which returns once the visit is over, so everything has to be
// arranged before it. A sysop's F10 ends many of the visits, and its time decides how far start-up
// gets: at 0 ms it cuts start-up short, at 1 s start-up has finished. Run yields 0 for an ordinary
// end, carrier loss included, 1 for a trapped failure and 2 for a refused command line.
const std::string kF10 = ExtendedKey(kScanF10);

TEST(CommandLine, EmptyIsRefusedWithNothingWritten) {
  FakeBoard board;
  board.commandLine = "";
  EXPECT_EQ(board.Run(), 2);
  // The message stands on row 2 because a line break comes before it, so row 1 has to stay blank.
  EXPECT_EQ(board.screen.TrimmedRowText(1), "");
  EXPECT_EQ(board.screen.TrimmedRowText(2), "Invalid command line parameters.");
  EXPECT_EQ(board.screen.TrimmedRowText(3), "");
  EXPECT_THAT(board.caller.OpenedWith(), IsEmpty());
  EXPECT_FALSE(board.Exists(kActivityLogName));
  EXPECT_FALSE(board.Exists(kErrorLogName));
}

TEST(StartUp, RemoteCallOpensTheLineClearsTheCallerAndLogsIn) {
  auto board = FakeBoard::RemoteCaller("John Doe", "COLOR");
  board->keyboard.PressAt(1s, kF10);
  EXPECT_EQ(board->Run(), 0);
  EXPECT_THAT(board->caller.OpenedWith(), ElementsAre("COM1:2400,N,8,1,CS,DS,CD"));
  // The first clear, the yellow and the line break go out before the start-up carrier test; the
  // fast-exit test below receives exactly these and nothing more. The second clear shows that the
  // carrier test was passed.
  EXPECT_THAT(board->caller.Received(), StartsWith(ansi::kClear + ansi::kYellow + "\r\n" +
                                                   ansi::kClear + "\r\n" + ansi::kBlue));
  // The IN entry holds name, time, date, line speed and display mode. F10 comes one second into
  // the visit, so the OUT entry still reads 14:30.
  EXPECT_THAT(board->LogLines(), ElementsAre("\"IN: John Doe 14:30 12-22-2026 2400 COLOR\"",
                                             "\"OUT: 14:30 Forced Off By Sysop\""));
  EXPECT_EQ(board->door().exitReason, ExitReason::kForcedOff);
  // Masking with the DTR bit leaves the other control bits free to change without failing the
  // test.
  EXPECT_EQ(board->caller.ControlByte() & kDataTerminalReady, kDataTerminalReady);
  EXPECT_EQ(board->caller.CloseCount(), 1);
}

TEST(StartUp, F10DuringStartUpEndsBeforeTheScoresAreLoaded) {
  auto board = FakeBoard::RemoteCaller("John Doe", "COLOR");
  // At 0 ms the key is already waiting when start-up first looks at the keyboard, so the exit
  // begins before the score file is read and before the log-in is written.
  board->keyboard.PressAt(0ms, kF10);
  EXPECT_EQ(board->Run(), 0);
  // Armed before the status line is drawn: the caller gets the return request and goodbye.
  const std::string goodbye = ansi::kCyan + "Closing the " + ansi::kRed + "WILDCAT!" + ansi::kCyan +
                              " Door and Returning to " + ansi::kWhite + "Quarrigan BBS\r\n" +
                              ansi::kMagenta + "Please Wait...\r\n" + ansi::kYellow + "\r\n";
  // The goodbye is expected twice: F10 sends its own farewell and the exit path adds another. The
  // whole text is compared, so a stray clear or title from a start-up that went on too long would
  // fail here.
  EXPECT_EQ(board->caller.Received(),
            "\r\n\r\n" + ansi::kRed + "Sysop has requested that you return to " + ansi::kYellow +
                "Quarrigan BBS\r\n\r\n\r\n" + goodbye + "\r\n" + goodbye);
  // An OUT without an IN is right here, since the log-in is written only after the scores have
  // been loaded.
  EXPECT_THAT(board->LogLines(), ElementsAre("\"OUT: 14:30 Forced Off By Sysop\""));
  // Comparing the exact content catches an exit that saves a score list it never loaded.
  EXPECT_EQ(board->ReadFile(kScoreFileName), "\"\",\"12-01-2026\",\"\"\r\n");
}

TEST(StartUp, StatusAreaInCommandLineLocalMode) {
  auto board = FakeBoard::CommandLineLocal();
  board->keyboard.PressAt(1s, kF10);
  EXPECT_EQ(board->Run(), 0);
  const Screen& screen = board->screen;
  // The goodbye has scrolled the text area; the status rows stay as drawn.
  std::string statusRow(80, ' ');
  // String offsets count from 0 and screen columns from 1, so offset 1 is column 2. Each length
  // equals that of its text, which keeps the row at 80 characters; the last field starts at offset
  // 75 and its 5 characters end exactly at column 80.
  statusRow.replace(1, 9, "Sam Sysop");
  statusRow.replace(27, 23, "Quarrigan Version # 1.0");
  statusRow.replace(59, 7, "{Local}");
  statusRow.replace(75, 5, " 997 ");
  EXPECT_EQ(screen.RowText(24), statusRow);
  std::string keysRow(80, ' ');
  keysRow.replace(1, 21, "[F2]=User Statistic's");
  keysRow.replace(32, 12, "[F7]=Chat On");
  keysRow.replace(55, 24, "[F10]=Return to WILDCAT!");
  EXPECT_EQ(screen.RowText(25), keysRow);
  // The two edge columns are blank cells and column 40 lies inside text, so the colour has to
  // cover the full width of the rows and not just the lettering.
  for (int column : {1, 40, 80}) {
    EXPECT_EQ(screen.AttributeAt(24, column), MakeAttribute(15, 1));
    EXPECT_EQ(screen.AttributeAt(25, column), MakeAttribute(15, 1));
  }
  EXPECT_THAT(board->caller.OpenedWith(), IsEmpty());
  // A visit started in local mode from the command line returns to DOS, which takes the place of
  // the board's name in both messages.
  EXPECT_THAT(board->ScreenText(), HasSubstr("Sysop has requested that you return to DOS"));
  EXPECT_THAT(board->ScreenText(), HasSubstr("Closing the WILDCAT! Door and Returning to DOS"));
}

TEST(StartUp, CarrierAlreadyGoneAtTheStatusLineSavesNothing) {
  auto board = FakeBoard::RemoteCaller("John Doe", "COLOR");
  // With no carrier from the beginning, the loss is noticed while the status line is drawn. That
  // leads to the ordinary exit, which still writes an OUT entry, unlike the fast exit in the next
  // test.
  board->caller.StartWithoutCarrier();
  const std::string scoresBefore = board->ReadFile(kScoreFileName);
  EXPECT_EQ(board->Run(), 0);
  EXPECT_EQ(board->door().exitReason, ExitReason::kCarrierDropped);
  EXPECT_EQ(board->caller.Received(), "");
  EXPECT_EQ(board->ReadFile(kScoreFileName), scoresBefore);
  // The bulletin is output of the visit just as the scores are, so it must not appear either.
  EXPECT_FALSE(board->Exists("TOP10.ANS"));
  EXPECT_THAT(board->LogLines(), ElementsAre("\"OUT: 14:30 Carrier Dropped\""));
  EXPECT_THAT(board->ScreenText(), HasSubstr("Carrier Dropped !!!"));
  // DTR is raised all the same, so that the board gets its line back.
  EXPECT_EQ(board->caller.ControlByte() & kDataTerminalReady, kDataTerminalReady);
}

TEST(StartUp, CarrierGoneAfterTheStatusLineTakesTheFastExit) {
  auto board = FakeBoard::RemoteCaller("John Doe", "COLOR");
  // Three carrier checks while the status line is drawn; the fourth is the start-up test.
  board->caller.DropCarrierAtStatusRead(4);
  const std::string scoresBefore = board->ReadFile(kScoreFileName);
  EXPECT_EQ(board->Run(), 0);
  EXPECT_EQ(board->caller.Received(), ansi::kClear + ansi::kYellow + "\r\n");
  EXPECT_EQ(board->screen.TrimmedRowText(1), "Carrier Dropped !!!");
  EXPECT_EQ(board->screen.TrimmedRowText(3),
            "Closing the WILDCAT! Door and Returning to Quarrigan BBS");
  EXPECT_EQ(board->screen.TrimmedRowText(5), "Using fast exit to save data...");
  EXPECT_EQ(board->screen.AttributeAt(5, 1), MakeAttribute(13, 0));
  // The key row is still in place, so the fast exit wrote its messages without wiping the status
  // area.
  EXPECT_EQ(board->screen.RowText(25).substr(1, 4), "[F2]");
  // The fast exit writes no activity entry at all, while the ordinary exit after a carrier loss
  // logs an OUT line.
  EXPECT_FALSE(board->Exists(kActivityLogName));
  EXPECT_EQ(board->ReadFile(kScoreFileName), scoresBefore);
  EXPECT_EQ(board->caller.ControlByte() & kDataTerminalReady, kDataTerminalReady);
}

TEST(StartUp, MissingConfigurationIsReportedLocallyAndLogged) {
  FakeBoard board;
  board.RemoveFile(kConfigFileName);
  EXPECT_EQ(board.Run(), 1);
  const std::string screen = board.ScreenText();
  EXPECT_THAT(screen, HasSubstr("File not found\nPlease notify SYSOP, Program failure in "
                                "Quarrigan\nError  53\n"));
  // The failure comes before the board's name is known, so the goodbye stops after "Returning to".
  EXPECT_THAT(screen, HasSubstr("Closing the WILDCAT! Door and Returning to\nPlease Wait..."));
  // The classic line of 44 characters, then what failed, for the sysop.
  EXPECT_EQ(board.ReadFile(kErrorLogName),
            "Quarrigan ERROR 53 on 12-22-2026 at 14:30:00\r\n"
            "  Quarr.Cfg: open: No such file or directory\r\n");
  EXPECT_FALSE(board.Exists(kActivityLogName));
  EXPECT_EQ(board.caller.Received(), "");
}

TEST(StartUp, MissingScoreFileReachesTheCallerAndLogsOutWithoutIn) {
  auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
  board->RemoveFile(kScoreFileName);
  EXPECT_EQ(board->Run(), 1);
  EXPECT_THAT(board->caller.Received(),
              HasSubstr("File not found\r\nPlease notify SYSOP, Program failure in Quarrigan\r\n"
                        "Error  53\r\n"));
  // A failure has no reason text for the activity log, so the entry ends in the blank that follows
  // the time.
  EXPECT_THAT(board->LogLines(), ElementsAre("\"OUT: 14:30 \""));
  EXPECT_THAT(board->ErrorLogLines(), ElementsAre(StartsWith("Quarrigan ERROR 53 on "),
                                                  "  Quarr.dat: open: No such file or directory"));
}

// Whoever may write a folder the door writes in can put a link of their own in the place of a
// file there; the sticky bit keeps every user to their own files.
TEST(StartUp, FolderOthersMayWriteIsRefusedBeforeTheCallerPlays) {
  struct Case {
    const char* what;
    const char* folder;  // "" for the door folder
    int configLine;      // the bulletin's line in Quarr.Cfg
    mode_t mode;
    bool refused;
  };
  // One write bit beyond the owner's is enough for a refusal: 0770 sets only the group's and 0757
  // only the others'. 0755 sets neither and passes. 01777 sets both, but its leading 1 is the
  // sticky bit, so it passes too.
  const Case cases[] = {
      {"door folder open to all", "", 0, 0777, true},
      {"door folder open to its group", "", 0, 0770, true},
      {"door folder readable by all", "", 0, 0755, false},
      {"door folder open to all but sticky", "", 0, 01777, false},
      {"ANSI bulletin's folder open to its group", "bulletins", 5, 0775, true},
      {"plain bulletin's folder open to all", "bulletins", 6, 0757, true},
      {"plain bulletin's folder open to all but sticky", "bulletins", 6, 01777, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto board = FakeBoard::RemoteCaller("John Doe", "COLOR");
    const std::string scoresBefore = board->ReadFile(kScoreFileName);
    std::string folder = board->Path(".");
    // This is the folder as the door names it in its error detail, while the variable above holds
    // the real path that chmod needs.
    std::string named = ".";
    if (c.configLine != 0) {
      named = c.folder;
      folder = board->Path(named);
      std::filesystem::create_directory(folder);
      board->SetConfigLine(c.configLine, named + "/TOP10");
    }
    // The mode is set by chmod after the folder exists because creation is subject to the umask,
    // which could silently drop the very write bits under test.
    ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
    // The Enter answers the title prompt, so an accepted visit moves on to the screen that says
    // the name was not found. That text is how the checks below tell whether the caller got to
    // play.
    board->caller.TypeAt(1s, "\r");
    const int status = board->Run();
    // The folder is closed to others right after the run, before a failing ASSERT can leave the
    // test body early.
    chmod(folder.c_str(), 0700);

    const std::string received = board->caller.Received();
    if (!c.refused) {
      EXPECT_EQ(status, 0);
      EXPECT_THAT(received, HasSubstr("Your name was not found"));
      continue;
    }
    EXPECT_EQ(status, 1);
    EXPECT_THAT(received, HasSubstr("Permission denied\r\nPlease notify SYSOP, Program failure "
                                    "in Quarrigan\r\nError  70\r\n"));
    EXPECT_THAT(received, Not(HasSubstr("Your name was not found")));
    // Both size checks are ASSERTs because front() on an empty container is undefined.
    ASSERT_FALSE(board->ErrorLogLines().empty());
    EXPECT_THAT(board->ErrorLogLines().front(), StartsWith("Quarrigan ERROR 70 on "));
    ASSERT_EQ(board->door().failures.size(), 1u);
    // For the door folder the detail starts with ".: the door folder ", for a bulletin with
    // "bulletins: the folder of the bulletin ".
    EXPECT_THAT(board->door().failures.front().detail,
                StartsWith(named + ": the " +
                           (c.configLine == 0 ? "door folder" : "folder of the bulletin") + " "));
    EXPECT_THAT(board->door().failures.front().detail,
                HasSubstr("is writable by users other than its owner"));
    EXPECT_EQ(board->ReadFile(kScoreFileName), scoresBefore);
    EXPECT_THAT(board->LogLines(), ElementsAre("\"OUT: 14:30 \""));
  }
}

TEST(StartUp, UnknownPortIsABadFileName) {
  auto board = FakeBoard::RemoteCaller("John Doe", "COLOR");
  board->SetDoorInfoLine(29, "COM3");
  EXPECT_EQ(board->Run(), 1);
  // The port name is checked before the line is opened, so the message can only be looked for on
  // the local screen.
  EXPECT_THAT(board->caller.OpenedWith(), IsEmpty());
  EXPECT_THAT(board->ScreenText(), HasSubstr("Bad file name specified\n"));
  EXPECT_THAT(board->ErrorLogLines(),
              ElementsAre(StartsWith("Quarrigan ERROR 64 on "),
                          "  CALLINFO.BBS: line 29: port \"COM3\" is not COM1 or COM2"));
}

TEST(StartUp, DeviceTextFromSpeedCodeLockedSpeedAndFraming) {
  struct Case {
    std::string speedCode, lockedSpeed, dataBits, deviceText, speedShown;
  };
  // Code 0 gives 2400, 1 gives 300 and 3 gives 9600; code 5 leaves the speed out of the device
  // text. A locked speed other than NO, in any case, replaces the speed used to open the port but
  // not the one shown: code 0 locked at 9600 opens at 9600 and still shows 2400. Seven data bits
  // go with even parity, eight with none.
  const std::vector<Case> cases = {
      {"0", "NO", "8", "COM1:2400,N,8,1,CS,DS,CD", "2400"},
      {"", "no", "8", "COM1:2400,N,8,1,CS,DS,CD", "2400"},
      {"3", "NO", "7", "COM1:9600,E,7,1,CS,DS,CD", "9600"},
      {"0", "9600", "8", "COM1:9600,N,8,1,CS,DS,CD", "2400"},
      {"5", "NO", "8", "COM1:,N,8,1,CS,DS,CD", ""},
      {"1", "No", "", "COM1:No", "300"},
  };
  for (const Case& c : cases) {
    auto board = FakeBoard::RemoteCaller("John Doe", "COLOR");
    board->SetDoorInfoLine(2, c.speedCode);
    board->SetDoorInfoLine(27, c.dataBits);
    board->SetConfigLine(7, c.lockedSpeed);
    // The port is opened before this key is acted on, so the earliest press is late enough for the
    // device text to be recorded.
    board->keyboard.PressAt(0ms, kF10);
    board->Run();
    EXPECT_THAT(board->caller.OpenedWith(), ElementsAre(c.deviceText)) << c.speedCode;
    EXPECT_EQ(board->door().lineSpeedText, c.speedShown);
  }
}

TEST(StartUp, DoorInfoLocalLineRunsWithoutTheSerialLine) {
  auto board = FakeBoard::RemoteCaller("Jane Roe", "COLOR");
  board->SetDoorInfoLine(28, "LOCAL");
  board->keyboard.PressAt(1s, kF10);
  EXPECT_EQ(board->Run(), 0);
  EXPECT_THAT(board->caller.OpenedWith(), IsEmpty());
  // Unlike local mode from the command line, this visit still takes the board's name and the time
  // left from the caller information file; only the serial line is left out.
  EXPECT_EQ(board->door().bbsName, "Quarrigan BBS");
  EXPECT_EQ(board->door().minutesLeft, 43);
  EXPECT_EQ(board->screen.RowText(24).substr(59, 7), "{Local}");
}

TEST(StartUp, BadDoorInfoFilesDoNotDisturbTheVisit) {
  std::string longLine(100000, 'x');
  // Split at its mixed line ends, this gives six lines: the name, "0", an empty line, "x", the
  // minutes 99999999 and the display mode MONO, which has no line end of its own.
  std::string binary = "Bob\x01\x1b[2J\x7f Smith\"\r\n0\n\r\nx\r\n99999999\r\nMONO";
  std::string many;
  for (int i = 0; i < 60; ++i) many += "line\r\n";
  for (const std::string& contents : {std::string{}, longLine, binary, many}) {
    auto board = FakeBoard::RemoteCaller("John Doe", "COLOR");
    board->WriteFile("CALLINFO.BBS", contents);
    board->keyboard.PressAt(0ms, kF10);
    board->Run();
    // Fewer than 29 lines leave no port: refused; otherwise the visit ran to F10.
    EXPECT_THAT(board->door().exitReason,
                ::testing::AnyOf(ExitReason::kFailure, ExitReason::kForcedOff));
  }
  auto board = FakeBoard::RemoteCaller("John Doe", "COLOR");
  board->WriteFile("CALLINFO.BBS", binary);
  board->keyboard.PressAt(0ms, kF10);
  board->Run();
  // The control bytes 01, 1B and 7F are dropped but the printable "[2J" stays. The double quote
  // turns into an apostrophe, which matters because log and score entries put their values between
  // double quotes.
  EXPECT_EQ(board->door().userName, "Bob[2J Smith'");
  EXPECT_EQ(board->door().displayMode, "MONO");
}

TEST(StartUp, MinutesBeyondSixteenBitsAreClamped) {
  // The door keeps two minutes back, so 45 becomes 43, and the result is clamped after that
  // subtraction: clamping first would turn 99999999 into 32767 - 2 = 32765 and push the negative
  // case below -32768. The 400 nines fit no built-in integer type, so reading the number has to
  // saturate and not fail.
  for (const auto& [line, minutes] :
       std::vector<std::pair<std::string, int>>{{"99999999", 32767},
                                                {"-99999999", -32768},
                                                {"45", 43},
                                                {std::string(400, '9'), 32767}}) {
    auto board = FakeBoard::RemoteCaller("John Doe", "COLOR");
    board->SetDoorInfoLine(5, line);
    board->keyboard.PressAt(0ms, kF10);
    board->Run();
    EXPECT_EQ(board->door().minutesLeft, minutes) << line;
  }
}

TEST(StartUp, LfOnlyDoorInfoFileIsRead) {
  auto board = FakeBoard::RemoteCaller("John Doe", "COLOR");
  std::string contents = board->ReadFile("CALLINFO.BBS");
  std::string lfOnly;
  for (char c : contents) {
    if (c != '\r') lfOnly += c;
  }
  // The added 1A byte is the DOS end-of-file mark, which must not disturb the reading of the lines
  // before it.
  board->WriteFile("CALLINFO.BBS", lfOnly + "\x1a");
  board->keyboard.PressAt(0ms, kF10);
  EXPECT_EQ(board->Run(), 0);
  EXPECT_THAT(board->caller.OpenedWith(), ElementsAre("COM1:2400,N,8,1,CS,DS,CD"));
  EXPECT_EQ(board->door().minutesLeft, 43);
}

TEST(StartUp, LogSwitchIsReadInAnyCase) {
  for (const std::string logSwitch : {"log", "Log", "LOG"}) {
    auto board = FakeBoard::RemoteCaller("John Doe", "COLOR");
    board->SetConfigLine(8, logSwitch);
    board->caller.TypeAt(0ms, "\r");
    board->keyboard.PressAt(1s, kF10);
    board->Run();
    EXPECT_THAT(board->LogLines(), ElementsAre("\"IN: John Doe 14:30 12-22-2026 2400 COLOR\"",
                                               "\"OUT: 14:30 Forced Off By Sysop\""));
  }
  auto board = FakeBoard::RemoteCaller("John Doe", "COLOR");
  board->SetConfigLine(8, "");
  board->keyboard.PressAt(1s, kF10);
  board->Run();
  EXPECT_FALSE(board->Exists(kActivityLogName));
}

TEST(Exit, SecondFailureEndsAtOnceWithOneErrorEntry) {
  auto board = FakeBoard::RemoteCaller("John Doe", "COLOR");
  board->RemoveFile(kScoreFileName);
  // The activity log cannot be written either: the trap's exit fails a second time.
  std::filesystem::create_directory(board->Path(kActivityLogName));
  // A folder under the log's name makes opening it for writing fail even for root, which removing
  // permissions would not.
  EXPECT_EQ(board->Run(), 1);
  // ElementsAre wants exactly these two lines, so an entry for the second failure would show up as
  // extra ones.
  EXPECT_THAT(board->ErrorLogLines(), ElementsAre(StartsWith("Quarrigan ERROR 53 on "),
                                                  "  Quarr.dat: open: No such file or directory"));
  // The goodbye reaches the caller before the log write that fails, so the second failure does not
  // cost the caller that message.
  EXPECT_THAT(board->caller.Received(), HasSubstr("Please Wait..."));
}

// What no part of the door expects (no memory, a library's own failure, a broken invariant)
// ends the visit through the trap like any failure, never by terminating the program.
TEST(Exit, AnUnexpectedExceptionIsAFailureThroughTheTrap) {
  const std::error_code denied = std::make_error_code(std::errc::permission_denied);
  const std::function<void()> throws[] = {
      [] { throw std::bad_alloc(); },
      [&] { throw std::filesystem::filesystem_error("directory iterator cannot open", denied); },
      [] { throw std::logic_error("too many extra descriptors"); },
  };
  for (const auto& raise : throws) {
    // Each exception is thrown once here only to learn its text. What the standard library puts
    // into what() differs between implementations, so the expected log line is taken from the
    // exception and not written out.
    std::string what;
    try {
      raise();
    } catch (const std::exception& e) {
      what = e.what();
    }
    auto board = FakeBoard::RemoteCaller("John Doe", "MONO");
    // The hook receives full paths, hence the comparison of the ending. It returns 0 for
    // everything else, so the other files work normally and the visit gets as far as opening the
    // scores.
    board->files().SetFaultHook([&](const char* operation, const std::string& path) {
      if (std::string_view(operation) == "open" && path.ends_with(kScoreFileName)) raise();
      return 0;
    });
    EXPECT_EQ(board->Run(), 1) << what;
    EXPECT_EQ(board->door().exitReason, ExitReason::kFailure) << what;
    // All three kinds report error 75. Even the filesystem_error that carries permission_denied
    // does not become error 70, the number a refused folder gets.
    EXPECT_THAT(board->caller.Received(),
                HasSubstr("Please notify SYSOP, Program failure in Quarrigan\r\nError  75\r\n"))
        << what;
    EXPECT_THAT(board->ErrorLogLines(),
                ElementsAre(StartsWith("Quarrigan ERROR 75 on "), "  " + what));
    // The exception strikes while the scores are being opened, before the log-in, so only the OUT
    // entry is there.
    EXPECT_THAT(board->LogLines(), ElementsAre("\"OUT: 14:30 \""));
  }
}

}  // namespace
}  // namespace quarrigan
