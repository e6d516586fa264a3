// Whole visits started from the drop files boards write, and the start-up failures they cause.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "door/configuration.h"
#include "runtime/endings.h"
#include "runtime/error_numbers.h"
#include "runtime/keys.h"
#include "runtime/text.h"
#include "testing/fake_board.h"

namespace quarrigan {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Ends a visit from the sysop's side. Pressed one simulated second in, it stops the run as
// kForcedOff with status 0, so a test that cares only about the start of a visit needs no input
// from the caller.
const std::string kF10 = ExtendedKey(kScanF10);

// The lines joined by the line ends given, used in turn: boards write CR LF, LF, or both.
std::string Join(const std::vector<std::string>& lines, const std::vector<std::string>& ends) {
  std::string contents;
  // Each line gets an end, the last one too. The list of ends must not be empty, since its size is
  // the divisor: with two ends, index 0 takes the first, index 1 the second and index 2 the first
  // again.
  for (std::size_t i = 0; i < lines.size(); ++i) contents += lines[i] + ends[i % ends.size()];
  return contents;
}

const std::vector<std::string> kCrLf = {"\r\n"};
const std::vector<std::string> kLf = {"\n"};
const std::vector<std::string> kMixed = {"\r\n", "\n"};

std::vector<std::string> CallInfoLines() {
  std::vector<std::string> lines(35);
  lines[0] = "Carl Three";
  lines[1] = "4";  // outside the table: the speed comes from line 31
  lines[4] = "30";
  lines[5] = "COLOR";
  lines[26] = "8";
  lines[28] = "1";  // the bare port number some boards write
  lines[30] = "19200";
  return lines;
}

// The lines of a text, one per "|".
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t bar = text.find('|'); bar != std::string::npos; bar = text.find('|', start)) {
    lines.push_back(text.substr(start, bar - start));
    start = bar + 1;
  }
  // What follows the last bar is a line as well. A text without a bar gives one line, and a text
  // that ends in a bar gives an empty last one.
  lines.push_back(text.substr(start));
  return lines;
}

std::vector<std::string> DoorSysLines() {
  return Split(
      "COM2:|38400|8|2|115200|Y|Y|Y|Y|Ann One|Lewisville|555-0111|555-0112|HUSH|110|1456|"
      "12/20/26|7560|126|GR|23|Y|1,2,3|7|01/01/99|17|Z|4|9|0|999999|10/22/88|C:\\BBS\\MAIN|"
      "C:\\BBS\\GEN|Sam|Annie|00:05|Y|N|Y|14|0|12/01/26|14:29|13:00|999|0|100|200|a comment|3|5");
}

std::vector<std::string> Door32SysLines(const std::string& commType, const std::string& handle) {
  return {commType, handle, "115200", "Some BBS 1.0", "17", "Bob Two", "Bobby", "100",
          "60",     "1",    "3"};
}

// DORINFO1.DEF as WWIV writes it: the sysop's name whole on line 2, the caller's real name in
// halves, 8 data bits after the speed.
std::vector<std::string> WwivDorInfoLines() {
  return Split("Some BBS|The Sysop||COM1|38400 BAUD,N,8,1|0|Carl|Three|Lewisville, TX|1|30|58");
}

// DORINFO1.DEF as ENiGMA writes it: the caller's first word on both halves, the speed alone,
// graphics 2 for ANSI, and the FOSSIL line.
std::vector<std::string> EnigmaDorInfoLines() {
  return Split("Enigma BBS|sam|sam|COM1|57600|0|carl|carl||2|10|546|-1");
}

// CHAIN.TXT as WWIV writes it for a caller on a modem.
std::vector<std::string> ChainTxtLines() {
  return Split(
      "12|CARL|Carl Three||33|M|       0.00|12/20/26|80|25|50|0|0|1|1|    3540.00|"
      "/wwiv/gfiles/|/wwiv/data/|/wwiv/e/1/temp/sysop.log|38400|1|Some BBS|The Sysop|52260|61|"
      "120|4|900|17|8N1|38400|1|N|N|N|0|0");
}

// Takes its own copy, so the caller's lines stay whole. A count above the size would pad with
// empty lines instead of cutting.
std::vector<std::string> FirstLines(std::vector<std::string> lines, std::size_t count) {
  lines.resize(count);
  return lines;
}

// Each case plays a visit from one file and follows what was read to the places where it shows:
// the text the line was opened with, the status row and the activity log.
TEST(DropFiles, EachFormatAsBoardsWriteItReachesTheTitleAndTheStatusRow) {
  struct Case {
    std::string label, fileName, contents;
    LaunchOptions launch;
    std::string name, speed;
    // What is left after the door keeps its two minutes, so always two less than the file grants.
    int minutes;
    // Here opened is the text handed to the caller's line: a port with its speed and settings, or
    // "socket:" and the descriptor. It starts with a bare colon where a command line connection
    // leaves no port to name.
    std::string opened, displayMode;
  };
  LaunchOptions none;
  LaunchOptions alias;
  alias.alias = true;
  // Descriptor 5 appears in no expected text. With --socket the connection comes from the launch
  // options, so the handle in the file no longer counts, not even a -1.
  LaunchOptions socket;
  socket.socketDescriptor = 5;
  LaunchOptions stdio;
  stdio.standardStreams = true;
  LaunchOptions connect;
  connect.connectAddress = "127.0.0.1:4000";
  LaunchOptions stdioAlias = stdio;
  stdioAlias.alias = true;
  std::vector<std::string> noAlias = Door32SysLines("2", "7");
  noAlias[6] = "";  // a caller without a handle
  std::vector<std::string> shortCallInfo = FirstLines(CallInfoLines(), 31);
  shortCallInfo[28] = "TRUE";  // four lines short, so line 29 holds what belongs on 33
  const std::vector<Case> cases = {
      {"CALLINFO, LF, port 1, speed from line 31", "CALLINFO.BBS", Join(CallInfoLines(), kLf), none,
       "Carl Three", "19200", 28, "COM1:19200,N,8,1,CS,DS,CD", "COLOR"},
      {"CALLINFO cut short, on standard I/O", "CALLINFO.BBS", Join(shortCallInfo, kCrLf), stdio,
       "Carl Three", "19200", 28, ":19200,N,8,1,CS,DS,CD", "COLOR"},
      {"DOOR.SYS, 52 lines, CR LF", "DOOR.SYS", Join(DoorSysLines(), kCrLf), none, "Ann One",
       "38400", 124, "COM2:38400,N,8,1,CS,DS,CD", "COLOR"},
      {"DOOR.SYS, mixed ends, by alias", "door.sys", Join(DoorSysLines(), kMixed), alias, "Annie",
       "38400", 124, "COM2:38400,N,8,1,CS,DS,CD", "COLOR"},
      {"DOOR.SYS, the older 31 lines, alias asked", "DOOR.SYS",
       Join(FirstLines(DoorSysLines(), 31), kLf), alias, "Ann One", "38400", 124,
       "COM2:38400,N,8,1,CS,DS,CD", "COLOR"},
      {"DOOR32.SYS socket", "DOOR32.SYS", Join(Door32SysLines("2", "7"), kCrLf), none, "Bob Two",
       "115200", 58, "socket:7", "COLOR"},
      {"DOOR32.SYS socket, by alias, LF", "Door32.Sys", Join(Door32SysLines("2", "7"), kLf), alias,
       "Bobby", "115200", 58, "socket:7", "COLOR"},
      {"DOOR32.SYS by alias, the caller has none", "DOOR32.SYS", Join(noAlias, kLf), alias,
       "Bob Two", "115200", 58, "socket:7", "COLOR"},
      {"DOOR32.SYS serial", "DOOR32.SYS", Join(Door32SysLines("1", "0"), kMixed), none, "Bob Two",
       "115200", 58, "COM1:115200,N,8,1,CS,DS,CD", "COLOR"},
      {"DOOR32.SYS missing lines", "DOOR32.SYS", Join(FirstLines(Door32SysLines("2", "4"), 6), kLf),
       none, "Bob Two", "115200", -2, "socket:4", "MONO"},
      {"DOOR32.SYS -1 under --socket", "DOOR32.SYS", Join(Door32SysLines("2", "-1"), kCrLf), socket,
       "Bob Two", "115200", 58, ":115200,N,8,1,CS,DS,CD", "COLOR"},
      {"DOOR32.SYS handle under --connect", "DOOR32.SYS", Join(Door32SysLines("2", "7"), kCrLf),
       connect, "Bob Two", "115200", 58, ":115200,N,8,1,CS,DS,CD", "COLOR"},
      {"DORINFO1.DEF from WWIV", "DORINFO1.DEF", Join(WwivDorInfoLines(), kLf), none, "Carl Three",
       "38400", 56, "COM1:38400,N,8,1,CS,DS,CD", "COLOR"},
      {"dorinfo2.def from WWIV, alias asked", "dorinfo2.def", Join(WwivDorInfoLines(), kCrLf),
       alias, "Carl Three", "38400", 56, "COM1:38400,N,8,1,CS,DS,CD", "COLOR"},
      {"DORINFO1.DEF from ENiGMA, under --connect", "DORINFO1.DEF",
       Join(EnigmaDorInfoLines(), kCrLf), connect, "carl", "57600", 544,
       "COM1:57600,N,8,1,CS,DS,CD", "COLOR"},
      {"CHAIN.TXT on a modem", "CHAIN.TXT", Join(ChainTxtLines(), kLf), none, "Carl Three", "38400",
       57, "COM1:38400,N,8,1,CS,DS,CD", "COLOR"},
      {"chain.txt by alias, on standard I/O", "chain.txt", Join(ChainTxtLines(), kMixed),
       stdioAlias, "CARL", "38400", 57, "COM1:38400,N,8,1,CS,DS,CD", "COLOR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The name "unused" belongs to the drop file the fake board starts with. Were that file read
    // in place of the one written below, the name would turn up in the status row and the log.
    auto board = FakeBoard::RemoteCaller("unused", "COLOR");
    board->WriteFile(c.fileName, c.contents);
    board->SetConfigLine(4, c.fileName);
    board->launch = c.launch;
    board->keyboard.PressAt(1s, kF10);
    EXPECT_EQ(board->Run(), 0);
    EXPECT_EQ(board->door().exitReason, ExitReason::kForcedOff);
    EXPECT_THAT(board->caller.OpenedWith(), ElementsAre(c.opened));
    EXPECT_THAT(board->caller.Received(), HasSubstr("V e r s i o n   1 . 0"));
    const std::string status = board->screen.RowText(24);
    // The name starts at index 1 of the row. The space after it is compared too, so a longer name
    // that merely begins the same way fails.
    EXPECT_EQ(status.substr(1, c.name.size() + 1), c.name + " ");
    EXPECT_THAT(status.substr(59), StartsWith("{" + c.speed + "}"));
    // The space closes the number: without it an expected 12 would also match 124.
    EXPECT_THAT(status.substr(75), StartsWith(NumberText(c.minutes) + " "));
    EXPECT_THAT(board->LogLines(), ElementsAre("\"IN: " + c.name + " 14:30 12-22-2026 " + c.speed +
                                                   " " + c.displayMode + "\"",
                                               "\"OUT: 14:30 Forced Off By Sysop\""));
  }
}

TEST(DropFiles, LocalCallersFromEveryFormatOpenNoLine) {
  std::vector<std::string> callInfo = CallInfoLines();
  callInfo[27] = "LOCAL";
  std::vector<std::string> doorSys = DoorSysLines();
  doorSys[0] = "COM0:";
  std::vector<std::string> dorInfo = WwivDorInfoLines();
  dorInfo[3] = "COM0";
  dorInfo[4] = "0 BAUD,N,8,1";
  std::vector<std::string> chainTxt = ChainTxtLines();
  chainTxt[14] = "0";
  chainTxt[19] = "KB";
  const std::vector<std::pair<std::string, std::string>> files = {
      {"CALLINFO.BBS", Join(callInfo, kCrLf)},
      {"DOOR.SYS", Join(doorSys, kCrLf)},
      {"DOOR32.SYS", Join(Door32SysLines("0", "0"), kCrLf)},
      {"DORINFO1.DEF", Join(dorInfo, kCrLf)},
      {"CHAIN.TXT", Join(chainTxt, kLf)},
  };
  for (const auto& [fileName, contents] : files) {
    SCOPED_TRACE(fileName);
    auto board = FakeBoard::RemoteCaller("unused", "COLOR");
    board->WriteFile(fileName, contents);
    board->SetConfigLine(4, fileName);
    board->keyboard.PressAt(1s, kF10);
    EXPECT_EQ(board->Run(), 0);
    EXPECT_THAT(board->caller.OpenedWith(), IsEmpty());
    EXPECT_EQ(board->caller.Received(), "");
    // "{Local}" is seven characters long and stands where a remote caller's speed would be.
    EXPECT_EQ(board->screen.RowText(24).substr(59, 7), "{Local}");
    EXPECT_EQ(board->door().modemControlPort, 0);
  }
}

// The path in the launch options takes the place of the name in the configuration, which this test
// leaves alone. The fake board's first caller, Old Caller, must therefore appear in neither visit.
TEST(DropFiles, EachNodeReadsItsOwnDropFileNamedOnTheCommandLine) {
  auto first = FakeBoard::RemoteCaller("Old Caller", "COLOR");
  auto second = FakeBoard::AnotherNode(*first);
  first->WriteFile("node1/DOOR.SYS", Join(DoorSysLines(), kCrLf));
  first->launch.dropFilePath = "node1/DOOR.SYS";
  second->WriteFile("node2/DOOR32.SYS", Join(Door32SysLines("2", "6"), kLf));
  second->launch.dropFilePath = "node2/DOOR32.SYS";
  // The nodes run one after the other, so the order of the log entries below is fixed.
  for (FakeBoard* node : {first.get(), second.get()}) {
    node->keyboard.PressAt(1s, kF10);
    EXPECT_EQ(node->Run(), 0);
  }
  // The first node's log holds both visits, because the second board was made from the first and
  // writes to the same log.
  EXPECT_THAT(first->LogLines(), ElementsAre("\"IN: Ann One 14:30 12-22-2026 38400 COLOR\"",
                                             "\"OUT: 14:30 Forced Off By Sysop\"",
                                             "\"IN: Bob Two 14:30 12-22-2026 115200 COLOR\"",
                                             "\"OUT: 14:30 Forced Off By Sysop\""));
  EXPECT_THAT(second->caller.OpenedWith(), ElementsAre("socket:6"));
}

// Runs the start-up steps that read the files and open the line, on a door of the test's own;
// gives the failure they end with.
std::optional<RuntimeFailure> StartUpFailure(FakeBoard& board) {
  // The launch settings must be copied over, since they decide which file is read and whether it
  // must name a port or a socket. Run() is not used, so a failure reaches the catch below instead
  // of the door's own error trap.
  Door d(board.platform());
  d.commandLine = board.commandLine;
  d.launch = board.launch;
  try {
    // The order matters: the configuration names the drop file, the drop file tells whether the
    // caller is local, and the line settings have to be worked out before the line is opened with
    // them.
    ReadDoorConfig(d);
    ReadCallerInfo(d);
    // A local caller has no line, so the last two steps are left out and success means only that
    // the files were read.
    if (d.localMode == 0) {
      DeriveLineSettings(d);
      OpenSerialLine(d);
    }
  } catch (const RuntimeFailure& failure) {
    return failure;
  }
  // No value means that each step went through. Exceptions of other types are not caught and fail
  // the test that called.
  return std::nullopt;
}

// DTR is a modem's: a caller on a socket or on standard I/O leaves the door nothing to raise.
TEST(DropFiles, OnlyACallerOnAModemHasDtrRaisedAtTheEnd) {
  struct Case {
    const char* label;
    std::string fileName;
    std::string contents;
    bool standardStreams;
    bool dtrRaised;
  };
  // The first and last rows use the same file and differ only in standardStreams, which shows that
  // the launch option can take the modem away from a file that names COM2.
  const Case cases[] = {
      {"DOOR.SYS on COM2", "DOOR.SYS", Join(DoorSysLines(), kCrLf), false, true},
      {"DOOR32.SYS socket", "DOOR32.SYS", Join(Door32SysLines("2", "7"), kCrLf), false, false},
      {"DOOR.SYS under --stdio", "DOOR.SYS", Join(DoorSysLines(), kCrLf), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto board = FakeBoard::RemoteCaller("unused", "COLOR");
    board->WriteFile(c.fileName, c.contents);
    board->SetConfigLine(4, c.fileName);
    board->launch.standardStreams = c.standardStreams;
    board->keyboard.PressAt(1s, kF10);
    EXPECT_EQ(board->Run(), 0);
    EXPECT_EQ(board->door().exitReason, ExitReason::kForcedOff);
    // Other bits of the control byte may be set as well, so only the DTR bit is masked out and
    // turned into a bool for the comparison.
    EXPECT_EQ((board->caller.ControlByte() & kDataTerminalReady) != 0, c.dtrRaised);
  }
}

// Each file is sound but for the entry its refusal names, or is wholly empty. The start-up steps
// must end with the right error number and a detail that gives the file, the line counted from 1
// and the text found there, before the line is opened.
TEST(DropFiles, RefusalsNameTheFileTheLineAndWhatItHeld) {
  std::vector<std::string> callInfo = CallInfoLines();
  callInfo[28] = "TRUE";
  std::vector<std::string> doorSys = DoorSysLines();
  doorSys[0] = "COM3:";
  std::vector<std::string> nameless = CallInfoLines();
  // Nothing but control characters and a space. Cleaning leaves an empty name, which is refused
  // just like a missing one.
  nameless[0] = "\x1b\x07 \x7f";
  std::vector<std::string> dorInfo = WwivDorInfoLines();
  dorInfo[3] = "COM3";
  std::vector<std::string> chainTxt = ChainTxtLines();
  chainTxt[20] = "3";
  std::vector<std::string> noNames = Door32SysLines("2", "7");
  noNames[5] = "";
  noNames[6] = "";
  // An empty DORINFO1.DEF and an empty DOOR32.SYS both complain of an empty name but carry
  // different numbers: the first counts as input past the end, the second as a nameless caller.
  // The handle -1 is refused here because no connection was given at launch.
  const struct {
    std::string fileName, contents;
    bool alias;
    int number;
    std::string detail;
  } cases[] = {
      {"CALLINFO.BBS", Join(callInfo, kCrLf), false, kErrorBadFileName,
       "CALLINFO.BBS: line 29: port \"TRUE\" is not COM1 or COM2"},
      {"DOOR.SYS", Join(doorSys, kCrLf), false, kErrorBadFileName,
       "DOOR.SYS: line 1: port \"COM3:\" is not COM1 or COM2"},
      {"DORINFO1.DEF", Join(dorInfo, kCrLf), false, kErrorBadFileName,
       "DORINFO1.DEF: line 4: port \"COM3\" is not COM1 or COM2"},
      {"CHAIN.TXT", Join(chainTxt, kCrLf), false, kErrorBadFileName,
       "CHAIN.TXT: line 21: port \"3\" is not COM1 or COM2"},
      {"DORINFO1.DEF", "", false, kErrorInputPastEnd,
       "DORINFO1.DEF: line 7: the caller's name is empty"},
      {"DOOR32.SYS", Join(Door32SysLines("2", "-1"), kCrLf), false, kErrorBadFileName,
       "DOOR32.SYS: line 2: socket handle \"-1\" is no open socket"},
      {"DOOR32.SYS", Join(Door32SysLines("2", ""), kCrLf), false, kErrorBadFileName,
       "DOOR32.SYS: line 2: socket handle \"\" is no open socket"},
      {"DOOR32.SYS", Join(Door32SysLines("telnet", "7"), kCrLf), false, kErrorBadFileName,
       "DOOR32.SYS: line 1: comm type \"telnet\" is not 0, 1 or 2"},
      {"CALLINFO.BBS", Join(nameless, kCrLf), false, kErrorCallerNameEmpty,
       "CALLINFO.BBS: line 1: the caller's name is empty"},
      {"DOOR32.SYS", Join(noNames, kCrLf), true, kErrorCallerNameEmpty,
       "DOOR32.SYS: line 6: the caller's name is empty"},
      {"DOOR32.SYS", "", false, kErrorCallerNameEmpty,
       "DOOR32.SYS: line 6: the caller's name is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detail);
    FakeBoard board;
    board.WriteFile(c.fileName, c.contents);
    board.SetConfigLine(4, c.fileName);
    board.launch.alias = c.alias;
    const std::optional<RuntimeFailure> failure = StartUpFailure(board);
    // Without a failure there is nothing to dereference below, so this has to stop the test,
    // including the cases not yet run.
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->number, c.number);
    // Only the start is compared, so the detail may go on after the part that names the line and
    // its text.
    EXPECT_THAT(failure->detail, StartsWith(c.detail));
    EXPECT_THAT(board.caller.OpenedWith(), IsEmpty());
  }
}

// The same refusal met in a whole run: the trap turns it into status 1, writes the error log and
// leaves the scores as they were.
TEST(DropFiles, ANamelessCallerIsRefusedThroughTheTrapAndNothingIsSaved) {
  auto board = FakeBoard::RemoteCaller("\x1b\x01\t", "COLOR");
  // Read before the run, so that the comparison at the end covers every byte of the score file.
  const std::string scoresBefore = board->ReadFile(kScoreFileName);
  EXPECT_EQ(board->Run(), 1);
  EXPECT_EQ(board->door().exitReason, ExitReason::kFailure);
  EXPECT_THAT(board->ErrorLogLines(),
              ElementsAre(StartsWith("Quarrigan ERROR 62 on "),
                          "  CALLINFO.BBS: line 1: the caller's name is empty"));
  // The visit fails before its IN line is written, and a failure has no wording of its own, so the
  // only entry is an OUT line with nothing after the time.
  EXPECT_THAT(board->LogLines(), ElementsAre("\"OUT: 14:30 \""));
  EXPECT_EQ(board->ReadFile(kScoreFileName), scoresBefore);
  EXPECT_THAT(board->caller.OpenedWith(), IsEmpty());
}

TEST(DropFiles, ACodeOutsideTheTableTakesTheConnectionSpeed) {
  const struct {
    std::string code, connectionSpeed, speed, deviceText;
  } cases[] = {
      {"4", "19200", "19200", "COM1:19200,N,8,1,CS,DS,CD"},
      {"6", " 038400 ", "38400", "COM1:38400,N,8,1,CS,DS,CD"},
      // The table still rules where it has the code.
      {"1", "19200", "300", "COM1:300,N,8,1,CS,DS,CD"},
      {"", "19200", "2400", "COM1:2400,N,8,1,CS,DS,CD"},
      // No number, no speed.
      {"5", "fast", "", "COM1:,N,8,1,CS,DS,CD"},
      {"5", "19200 bps", "", "COM1:,N,8,1,CS,DS,CD"},
      {"5", "0", "", "COM1:,N,8,1,CS,DS,CD"},
      {"5", "", "", "COM1:,N,8,1,CS,DS,CD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code + "/" + c.connectionSpeed);
    auto board = FakeBoard::RemoteCaller("John Doe", "COLOR");
    board->SetDoorInfoLine(2, c.code);
    board->SetDoorInfoLine(29, "COM1");
    board->SetDoorInfoLine(31, c.connectionSpeed);
    // A missing speed is no failure: the line is still opened, with nothing between the colon and
    // the comma.
    EXPECT_FALSE(StartUpFailure(*board).has_value());
    EXPECT_THAT(board->caller.OpenedWith(), ElementsAre(c.deviceText));
  }
}

// Only the escape character is dropped, so the rest of a sequence stays behind as harmless text
// such as "[5m". A double quote becomes an apostrophe, because the log puts each entry in double
// quotes.
TEST(DropFiles, ShownAndLoggedLinesAreCleaned) {
  auto board = FakeBoard::RemoteCaller("John Doe", "MONO\x1b[5m\"");
  board->SetDoorInfoLine(3, "Spring\x1b[2Jfield");
  board->keyboard.PressAt(1s, kF10);
  EXPECT_EQ(board->Run(), 0);
  EXPECT_EQ(board->LogLines().at(0), "\"IN: John Doe 14:30 12-22-2026 2400 MONO[5m'\"");
  EXPECT_EQ(board->door().callerInfo.location, "Spring[2Jfield");
}

// The samples that ship for trying the door are read as a remote caller's files.
TEST(DropFiles, TheShippedSamplesAreARemoteCallerOnCom1) {
  const std::string folder = std::string(QUARRIGAN_SOURCE_DIR) + "/data/samples/";
  LaunchOptions socket;
  socket.socketDescriptor = 5;
  const struct {
    std::string fileName;
    LaunchOptions launch;
    std::string speed, opened;
  } cases[] = {
      {"CALLINFO.BBS", {}, "2400", "COM1:2400,N,8,1,CS,DS,CD"},
      {"DOOR.SYS", {}, "2400", "COM1:2400,N,8,1,CS,DS,CD"},
      {"DORINFO1.DEF", {}, "2400", "COM1:2400,N,8,1,CS,DS,CD"},
      {"CHAIN.TXT", {}, "2400", "COM1:2400,N,8,1,CS,DS,CD"},
      // Its handle is the -1 some boards write: the connection comes from the command line.
      {"DOOR32.SYS", socket, "38400", ":38400,N,8,1,CS,DS,CD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileName);
    auto board = FakeBoard::RemoteCaller("unused", "MONO");
    // Binary mode and the plain copy below hand the door the sample's own bytes, line ends
    // included.
    std::ifstream sample(folder + c.fileName, std::ios::binary);
    // A sample that cannot be opened stops the test here; otherwise it would be copied as an empty
    // file and fail later for a less obvious reason.
    ASSERT_TRUE(sample.good());
    board->WriteFile(c.fileName, std::string(std::istreambuf_iterator<char>(sample), {}));
    board->SetConfigLine(4, c.fileName);
    board->launch = c.launch;
    board->keyboard.PressAt(1s, kF10);
    EXPECT_EQ(board->Run(), 0);
    EXPECT_THAT(board->caller.OpenedWith(), ElementsAre(c.opened));
    // The fake board was set up with MONO, so COLOR can only have come from the sample.
    EXPECT_EQ(board->LogLines().at(0), "\"IN: JOHN DOE 14:30 12-22-2026 " + c.speed + " COLOR\"");
    EXPECT_EQ(board->door().minutesLeft, 43);
  }
}

// Boards that run a door on standard I/O (or hand it a socket) write DOOR32.SYS with comm
// type 0 all the same; one board writes line 9 in seconds. The connection on the command line
// is the caller's: the visit is played with him, not as a silent local one.
TEST(DropFiles, CommTypeZeroUnderACommandLineConnectionIsTheCaller) {
  const std::string stdioBoard = Join(
      {"0", "0", "38400", "Stdio BBS 3.19", "12", "Dan Four", "Danny", "50", "58", "1", "2"}, kLf);
  const std::string secondsBoard =
      Join({"0", "0", "57600", "Seconds BBS 5.7", "3", "Eve Five", "Evie", "30", "3480", "1", "4"},
           kCrLf);
  LaunchOptions stdio;
  stdio.standardStreams = true;
  LaunchOptions socket;
  socket.socketDescriptor = 6;
  const struct {
    std::string label, contents;
    LaunchOptions launch;
    std::string name, speed;
  } cases[] = {
      {"minutes, --stdio", stdioBoard, stdio, "Dan Four", "38400"},
      {"minutes, --socket", stdioBoard, socket, "Dan Four", "38400"},
      {"seconds, --stdio", secondsBoard, stdio, "Eve Five", "57600"},
      {"seconds, --socket", secondsBoard, socket, "Eve Five", "57600"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto board = FakeBoard::RemoteCaller("unused", "COLOR");
    board->WriteFile("DOOR32.SYS", c.contents);
    board->SetConfigLine(4, "DOOR32.SYS");
    board->launch = c.launch;
    // The visit is played from the caller's side and not ended with F10. Reaching kQuitAtMenu
    // proves that his keys arrive over the connection given at launch.
    board->caller.TypeAt(0s, "\r\r\r\r4\r");  // a new player's screens, then leave
    EXPECT_EQ(board->Run(), 0);
    EXPECT_EQ(board->door().exitReason, ExitReason::kQuitAtMenu);
    EXPECT_EQ(board->door().localMode, 0);
    EXPECT_THAT(board->caller.OpenedWith(), ElementsAre(":" + c.speed + ",N,8,1,CS,DS,CD"));
    EXPECT_THAT(board->caller.Received(), HasSubstr("V e r s i o n   1 . 0"));
    EXPECT_THAT(board->caller.Received(), HasSubstr("Main Menu"));
    // 58 minutes, or 3480 seconds, less the door's two.
    EXPECT_EQ(board->door().minutesLeft, 56);
    EXPECT_EQ(board->LogLines().at(0),
              "\"IN: " + c.name + " 14:30 12-22-2026 " + c.speed + " COLOR\"");
  }
}

// -N names the node where the drop file has none; -T gives the minutes in place of the file's,
// and of the local visit's 999, the door still keeping its two.
TEST(DropFiles, NodeAndMinutesFromTheCommandLine) {
  const struct {
    std::string label, commandLine, fileName, contents;
    // No value means that the switch was not given, in which case the file or the local default
    // decides.
    std::optional<std::string> node, minutes;
    std::string expectedNode;
    int expectedMinutes;
  } cases[] = {
      {"CALLINFO has no node", "1", "CALLINFO.BBS", Join(CallInfoLines(), kCrLf), "4", "30", "4",
       28},
      {"DOOR.SYS names its own", "1", "DOOR.SYS", Join(DoorSysLines(), kCrLf), "4", std::nullopt,
       "2", 124},
      {"DOOR32.SYS minutes replaced", "1", "DOOR32.SYS", Join(Door32SysLines("2", "7"), kCrLf),
       std::nullopt, "10", "3", 8},
      {"DORINFO2.DEF names its node", "1", "DORINFO2.DEF", Join(WwivDorInfoLines(), kCrLf),
       std::nullopt, std::nullopt, "2", 56},
      // Boards write DORINFO1.DEF in every node's own folder.
      {"DORINFO1.DEF under -N", "1", "node3/DORINFO1.DEF", Join(WwivDorInfoLines(), kCrLf), "3",
       std::nullopt, "3", 56},
      {"CHAIN.TXT has no node", "1", "CHAIN.TXT", Join(ChainTxtLines(), kCrLf), "4", "30", "4", 28},
      {"local", "LOCAL", "", "", "5", "20", "5", 18},
      {"local, no switches", "LOCAL", "", "", std::nullopt, std::nullopt, "", 997},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto board = FakeBoard::RemoteCaller("unused", "COLOR");
    // The local rows name no file. LOCAL on the command line starts the visit without one, which
    // is why their node is empty unless -N gives it.
    if (!c.fileName.empty()) {
      board->WriteFile(c.fileName, c.contents);
      board->SetConfigLine(4, c.fileName);
    }
    board->commandLine = c.commandLine;
    board->launch.node = c.node;
    board->launch.minutesLeft = c.minutes;
    board->keyboard.PressAt(1s, kF10);
    EXPECT_EQ(board->Run(), 0);
    EXPECT_EQ(board->door().callerInfo.node, c.expectedNode);
    EXPECT_EQ(board->door().minutesLeft, c.expectedMinutes);
  }
}

TEST(Configuration, AFileCutShortStillNamesTheBoardInTheGoodbye) {
  FakeBoard board;
  board.WriteFile(kConfigFileName, "Quarrigan BBS\r\nSam\r\nSysop\r\n");
  EXPECT_EQ(board.Run(), 1);
  EXPECT_THAT(board.ScreenText(), HasSubstr("Closing the WILDCAT! Door and Returning to "
                                            "Quarrigan BBS\nPlease Wait..."));
  EXPECT_THAT(board.ErrorLogLines(), ElementsAre(StartsWith("Quarrigan ERROR 62 on "),
                                                 "  Quarr.Cfg: read: input past end of file"));
}

}  // namespace
}  // namespace quarrigan
