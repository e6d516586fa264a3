// The drop-file readers: the format by name, and what every reader lets through.
#include "door/drop_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarrigan {
namespace {

// Checks the drop-file readers through their two public calls: DropFileFormatOf picks a format
// from a path, and ReadDropFile fills a CallerInfo from a path and contents given as a string, so
// no test touches the disk. Most tests build those contents with FileOf, which puts texts on
// chosen lines and leaves the others empty, so a case spells out only the lines it is about. Cases
// usually sit in a local table run by one loop, whose failure messages carry the path, contents or
// label of the case. The tests share helpers but no state, and can run in any order.
TEST(DropFileFormat, ChosenByTheFileNameInAnyCase) {
  const struct {
    const char* path;
    DropFileFormat format;
  } cases[] = {
      {"DOOR.SYS", DropFileFormat::kDoorSys},
      {"/bbs/node2/door.sys", DropFileFormat::kDoorSys},
      {"Door32.Sys", DropFileFormat::kDoor32Sys},
      {"node1/DOOR32.SYS", DropFileFormat::kDoor32Sys},
      {"CALLINFO.BBS", DropFileFormat::kCallInfo},
      // Only the name counts: a folder called DOOR.SYS holds a CALLINFO file.
      {"DOOR.SYS/CALLINFO.BBS", DropFileFormat::kCallInfo},
      {"DOOR1.SYS", DropFileFormat::kCallInfo},
      {"DORINFO1.DEF", DropFileFormat::kDorInfo},
      {"/bbs/temp3/dorinfo3.def", DropFileFormat::kDorInfo},
      {"DorInfo12.Def", DropFileFormat::kDorInfo},
      {"DORINFO.DEF", DropFileFormat::kDorInfo},
      {"DORINFOA.DEF", DropFileFormat::kCallInfo},
      {"DORINFO1.DEF.OLD", DropFileFormat::kCallInfo},
      {"chain.txt", DropFileFormat::kChainTxt},
      {"/wwiv/e/1/temp/CHAIN.TXT", DropFileFormat::kChainTxt},
      {"CHAIN1.TXT", DropFileFormat::kCallInfo},
      {"DOOR.SYS.BAK", DropFileFormat::kCallInfo},
      {"", DropFileFormat::kCallInfo},
  };
  for (const auto& c : cases) EXPECT_EQ(DropFileFormatOf(c.path), c.format) << c.path;
}

// True when the text holds no control byte, no DEL and no double quote. Bytes from 128 up pass,
// since a caller's name may hold letters beyond ASCII.
bool IsClean(const std::string& text) {
  for (char c : text) {
    // Plain char may be signed, and a byte such as 0x82 would then be negative and count as below
    // 32. The cast keeps such letters apart from control bytes.
    const unsigned char code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127 || c == '"') return false;
  }
  return true;
}

// Every line of the file carries terminal commands: none of them may reach a shown field.
TEST(DropFile, NoShownFieldKeepsAControlByteOrAQuote) {
  std::string hostile;
  // Sixty lines are more than any file FileOf builds here (52 at most). The literal below is split
  // in two because a hex escape takes every hex digit after it: written together, the b would
  // become part of the \x7f escape.
  for (int line = 1; line <= 60; ++line)
    hostile +=
        "a\x1b[2J\x07\"\x7f"
        "b\r\n";
  for (const char* path : {"CALLINFO.BBS", "DOOR.SYS", "DOOR32.SYS", "DORINFO1.DEF", "CHAIN.TXT"}) {
    const CallerInfo info = ReadDropFile(path, hostile);
    const std::vector<std::string> shown = {
        info.name,       info.alias,      info.portText,    info.socketHandle, info.node,
        info.security,   info.location,   info.timeEntered, info.password,     info.birthDate,
        info.phone,      info.uploads,    info.downloads,   info.timesOn,      info.lastCall,
        info.userNumber, info.displayMode};
    for (const std::string& field : shown) EXPECT_TRUE(IsClean(field)) << path << ": " << field;
    // Shows the rule at work: ESC, BEL and DEL are dropped, the double quote becomes an
    // apostrophe, and the printable rest of the terminal command stays. DORINFO1.DEF takes the
    // name from two lines, which are equal here, and still gives it once.
    EXPECT_EQ(info.name, "a[2J'b") << path;
  }
}

// Lines counted from 1; the others empty.
std::string FileOf(const std::vector<std::pair<int, std::string>>& lines, int count) {
  // One more than count, so that line numbers index directly and element 0 stays unused. A number
  // must lie between 1 and count, as nothing checks it; for a number given twice the later text
  // wins.
  std::vector<std::string> all(count + 1);
  for (const auto& [number, text] : lines) all[number] = text;
  std::string contents;
  // Empty lines are written too, as a bare CR LF. They keep each text on its own line number and
  // give the file its full length, which matters for DOOR.SYS, where a 31-line and a 52-line file
  // are read differently.
  for (int number = 1; number <= count; ++number) contents += all[number] + "\r\n";
  return contents;
}

// The same facts are written differently by each format. CALLINFO passes its mode word through as
// written and takes a bare 1 as COM1; its LOCAL counts in capitals, while lower-case local with
// COM1: gives neither a local call nor a port name. DOOR.SYS turns GR and rip into COLOR, NG and
// 7E into MONO, and reads COM0: as local. In DOOR32.SYS a first line of 0 is a local call, and 2
// is a remote one without a COM port.
TEST(DropFile, PortsLocalModeAndDisplayModeAsEachFormatWritesThem) {
  const struct {
    const char* path;
    std::string contents;
    std::string portName;
    bool local;
    std::string displayMode;
  } cases[] = {
      {"CALLINFO.BBS", FileOf({{6, "COLOR"}, {29, "COM2"}}, 35), "COM2", false, "COLOR"},
      {"CALLINFO.BBS", FileOf({{6, "Color"}, {29, "1"}}, 35), "COM1", false, "Color"},
      {"CALLINFO.BBS", FileOf({{28, "LOCAL"}, {29, "0"}}, 35), "", true, ""},
      {"CALLINFO.BBS", FileOf({{28, "local"}, {29, "COM1:"}}, 35), "", false, ""},
      {"DOOR.SYS", FileOf({{1, "COM2:"}, {20, "GR"}}, 52), "COM2", false, "COLOR"},
      {"DOOR.SYS", FileOf({{1, "COM1"}, {20, "NG"}}, 31), "COM1", false, "MONO"},
      {"DOOR.SYS", FileOf({{1, "COM0:"}, {20, "7E"}}, 52), "", true, "MONO"},
      {"DOOR.SYS", FileOf({{1, "2"}, {20, "rip"}}, 52), "COM2", false, "COLOR"},
      {"DOOR32.SYS", FileOf({{1, "1"}, {10, "1"}}, 11), "COM1", false, "COLOR"},
      {"DOOR32.SYS", FileOf({{1, "2"}, {10, "0"}}, 11), "", false, "MONO"},
      {"DOOR32.SYS", FileOf({{1, "0"}, {10, "2"}}, 11), "", true, "MONO"},
  };
  for (const auto& c : cases) {
    const CallerInfo info = ReadDropFile(c.path, c.contents);
    // The contents go into the message as well, because several cases share a path and the path
    // alone would not tell which one failed.
    EXPECT_EQ(info.portName, c.portName) << c.path << " " << c.contents;
    EXPECT_EQ(info.local, c.local) << c.path << " " << c.contents;
    EXPECT_EQ(info.displayMode, c.displayMode) << c.path << " " << c.contents;
  }
}

// A day has 1440 minutes: a larger line 9 is seconds, as some boards write it.
TEST(DropFile, Door32MinutesAboveADayAreSeconds) {
  // The border is tested from both sides: 1440 is still minutes, while 1441 is taken as seconds
  // and gives 1441 / 60 = 24. The division rounds down, so 3539 seconds are 58 minutes and a
  // caller never gets a minute he does not have. An empty line stays empty instead of becoming 0.
  const struct {
    std::string line9, minutes;
  } cases[] = {
      {"58", "58"},   {"1440", "1440"},  {"1441", "24"}, {"3480", "58"},
      {"3539", "58"}, {"86400", "1440"}, {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadDropFile("DOOR32.SYS", FileOf({{9, c.line9}}, 11)).minutesLeft, c.minutes)
        << c.line9;
  }
  // The other formats write minutes only.
  EXPECT_EQ(ReadDropFile("DOOR.SYS", FileOf({{19, "3480"}}, 52)).minutesLeft, "3480");
}

// WWIV names itself on line 4 and writes seconds however few are left, so a caller with less
// than a day's minutes is not given his seconds as minutes.
TEST(DropFile, Door32FromWwivIsAlwaysSeconds) {
  const struct {
    std::string line4, line9, minutes;
  } cases[] = {
      {"WWIV 5.9.0", "1200", "20"}, {"WWIV 5.9.0", "3480", "58"},    {"wwiv", "59", "0"},
      {"WWIV 5.9.0", "", ""},       {"Mystic 1.12", "1200", "1200"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadDropFile("DOOR32.SYS", FileOf({{4, c.line4}, {9, c.line9}}, 11)).minutesLeft,
              c.minutes)
        << c.line4 << " " << c.line9;
  }
}

// Every line as long as a file may hold: each field is cut where it enters, a name to 40
// characters, the location to 40, everything else to 20.
TEST(DropFile, EveryFieldIsCutToItsLength) {
  std::string longLines;
  for (int line = 1; line <= 60; ++line) longLines += std::string(1000, 'n') + "\r\n";
  for (const char* path : {"CALLINFO.BBS", "DOOR.SYS", "DOOR32.SYS", "DORINFO1.DEF", "CHAIN.TXT"}) {
    const CallerInfo info = ReadDropFile(path, longLines);
    EXPECT_EQ(info.name, std::string(40, 'n')) << path;
    // An aliasLine of 0 means that the format has no alias line, so there is nothing to be cut.
    if (info.aliasLine != 0) {
      EXPECT_EQ(info.alias, std::string(40, 'n')) << path;
    }
    if (info.format != DropFileFormat::kDoor32Sys && info.format != DropFileFormat::kChainTxt) {
      EXPECT_EQ(info.location, std::string(40, 'n')) << path;
    }
    // An upper limit, not an exact length: a field may be empty where the format does not supply
    // it, or hold a short word worked out from the line, such as MONO for a display mode.
    for (const std::string* field :
         {&info.portText, &info.socketHandle, &info.node, &info.security, &info.timeEntered,
          &info.password, &info.birthDate, &info.phone, &info.uploads, &info.downloads,
          &info.timesOn, &info.lastCall, &info.userNumber, &info.displayMode, &info.speedCode,
          &info.connectionSpeed, &info.dataBits, &info.minutesLeft}) {
      EXPECT_LE(field->size(), 20u) << path << ": " << *field;
    }
  }
  // Cut after the control bytes are dropped, so that they take no room.
  const std::string name = "\x1b[1m" + std::string(39, 'a') +
                           "\x07"
                           "bc";
  // Without ESC and BEL the text has 44 characters: 3 of "[1m", 39 a's and "bc". The cut at 40
  // leaves 37 a's. Cutting before dropping would have counted ESC and left only 36.
  EXPECT_EQ(ReadDropFile("DOOR32.SYS", FileOf({{6, name}}, 11)).name, "[1m" + std::string(37, 'a'));
}

TEST(DropFile, AliasOnlyWhereTheFormatHasOne) {
  EXPECT_EQ(ReadDropFile("DOOR32.SYS", FileOf({{6, "Bob Two"}, {7, "Bobby"}}, 11)).alias, "Bobby");
  const CallerInfo longForm = ReadDropFile("DOOR.SYS", FileOf({{36, "Annie"}}, 52));
  EXPECT_EQ(longForm.alias, "Annie");
  EXPECT_EQ(longForm.aliasLine, 36);
  // The older DOOR.SYS and CALLINFO have no alias line at all.
  EXPECT_EQ(ReadDropFile("DOOR.SYS", FileOf({{10, "Ann"}}, 31)).aliasLine, 0);
  EXPECT_EQ(ReadDropFile("CALLINFO.BBS", FileOf({{1, "Ann"}}, 35)).aliasLine, 0);
}

// DORINFO1.DEF as three boards write it: WWIV (sysop's name whole on line 2, the caller's
// handle alone on line 7 where handles are allowed), ENiGMA (the name's first word on both
// lines, the speed without framing, graphics 2) and a DOS board's local call.
TEST(DropFile, DorInfoAsBoardsWriteIt) {
  const struct {
    const char* label;
    std::string contents;
    std::string name, portName;
    bool local;
    std::string speed, dataBits, location, displayMode, security, minutes;
  } cases[] = {
      {"WWIV, real names",
       FileOf({{1, "Some BBS"},
               {2, "The Sysop"},
               {4, "COM1"},
               {5, "38400 BAUD,N,8,1"},
               {6, "0"},
               {7, "Carl"},
               {8, "Three"},
               {9, "Lewisville, TX"},
               {10, "1"},
               {11, "30"},
               {12, "58"}},
              13),
       "Carl Three", "COM1", false, "38400", "8", "Lewisville, TX", "COLOR", "30", "58"},
      {"WWIV, handles",
       FileOf({{4, "COM2"}, {5, "19200 BAUD,E,7,1"}, {7, "CARL"}, {10, "0"}, {12, "12"}}, 13),
       "CARL", "COM2", false, "19200", "7", "", "MONO", "", "12"},
      {"ENiGMA",
       FileOf({{4, "COM1"},
               {5, "57600"},
               {6, "0"},
               {7, "carl"},
               {8, "carl"},
               {10, "2"},
               {11, "10"},
               {12, "546"},
               {13, "-1"}},
              13),
       "carl", "COM1", false, "57600", "8", "", "COLOR", "10", "546"},
      {"local", FileOf({{4, "COM0"}, {5, "0 BAUD,N,8,1"}, {7, " Sam "}, {8, "Sysop"}}, 14),
       "Sam Sysop", "", true, "0", "8", "", "MONO", "", ""},
  };
  for (const auto& c : cases) {
    const CallerInfo info = ReadDropFile("DORINFO1.DEF", c.contents);
    // All cases use the same path, so the label is what tells them apart when one of the checks
    // below fails.
    SCOPED_TRACE(c.label);
    EXPECT_EQ(info.name, c.name);
    EXPECT_EQ(info.nameLine, 7);
    EXPECT_EQ(info.aliasLine, 0);
    EXPECT_EQ(info.portName, c.portName);
    EXPECT_EQ(info.local, c.local);
    EXPECT_EQ(info.connectionSpeed, c.speed);
    EXPECT_EQ(info.dataBits, c.dataBits);
    EXPECT_EQ(info.location, c.location);
    EXPECT_EQ(info.displayMode, c.displayMode);
    EXPECT_EQ(info.security, c.security);
    EXPECT_EQ(info.minutesLeft, c.minutes);
  }
}

TEST(DropFile, DorInfoNodeComesFromTheFileName) {
  const struct {
    const char* path;
    std::string node;
  } cases[] = {
      {"DORINFO1.DEF", "1"},
      {"/bbs/node7/dorinfo7.def", "7"},
      {"DORINFO12.DEF", "12"},
      {"DORINFO.DEF", ""},
  };
  for (const auto& c : cases) {
    // The contents name no node, so the number can only come from the digits between DORINFO and
    // .DEF. A name without digits leaves the node empty.
    const CallerInfo info = ReadDropFile(c.path, FileOf({{7, "Ann"}}, 13));
    EXPECT_EQ(info.node, c.node) << c.path;
    // The flag is set exactly when the file name supplied a node, so DORINFO.DEF leaves it false.
    EXPECT_EQ(info.nodeFromFileName, !c.node.empty()) << c.path;
  }
  // DOOR.SYS has its node inside the file, so the flag stays false for it.
  EXPECT_FALSE(ReadDropFile("DOOR.SYS", FileOf({{4, "2"}}, 52)).nodeFromFileName);
}

// CHAIN.TXT as WWIV writes it: the seconds left padded and with cents, KB for the speed of a
// caller at the keyboard, the time of the call in seconds since midnight.
TEST(DropFile, ChainTxtAsWwivWritesIt) {
  const std::string remote = FileOf({{1, "12"},
                                     {2, "CARL"},
                                     {3, "Carl Three"},
                                     {8, "12/20/26"},
                                     {11, "50"},
                                     {14, "1"},
                                     {15, "1"},
                                     {16, "    3540.00"},
                                     {20, "38400"},
                                     {21, "1"},
                                     {24, "52260"},
                                     {26, "120"},
                                     {27, "4"},
                                     {28, "900"},
                                     {29, "17"},
                                     {30, "8N1"},
                                     {31, "38400"}},
                                    37);
  const CallerInfo info = ReadDropFile("CHAIN.TXT", remote);
  EXPECT_EQ(info.name, "Carl Three");
  EXPECT_EQ(info.alias, "CARL");
  EXPECT_EQ(info.aliasLine, 2);
  EXPECT_EQ(info.userNumber, "12");
  EXPECT_EQ(info.lastCall, "12/20/26");
  EXPECT_EQ(info.security, "50");
  EXPECT_EQ(info.displayMode, "COLOR");
  EXPECT_FALSE(info.local);
  // The padding and the cents are ignored: 3540 / 60 = 59 minutes.
  EXPECT_EQ(info.minutesLeft, "59");
  EXPECT_EQ(info.connectionSpeed, "38400");
  EXPECT_EQ(info.portName, "COM1");
  EXPECT_EQ(info.portLine, 21);
  // 52260 seconds after midnight are 14 hours (50400) and 1860 seconds, which is 31 minutes.
  EXPECT_EQ(info.timeEntered, "14:31");
  EXPECT_EQ(info.uploads, "4");
  EXPECT_EQ(info.downloads, "17");
  EXPECT_EQ(info.dataBits, "8N1");

  const CallerInfo local = ReadDropFile(
      "chain.txt", FileOf({{2, "SYSOP"}, {14, "0"}, {15, "0"}, {16, "3539"}, {20, "KB"}}, 37));
  EXPECT_EQ(local.name, "SYSOP");  // no real name: the handle
  EXPECT_EQ(local.nameLine, 2);
  EXPECT_TRUE(local.local);
  EXPECT_EQ(local.displayMode, "MONO");
  EXPECT_EQ(local.minutesLeft, "58");
  EXPECT_EQ(local.timeEntered, "");
  // The last second of a day is 86399, so 86400 is no time of day and the field stays empty. 59
  // seconds, below, are still within the first minute.
  EXPECT_EQ(ReadDropFile("CHAIN.TXT", FileOf({{24, "86400"}}, 37)).timeEntered, "");
  EXPECT_EQ(ReadDropFile("CHAIN.TXT", FileOf({{24, "59"}}, 37)).timeEntered, "00:00");
  EXPECT_EQ(ReadDropFile("CHAIN.TXT", FileOf({{16, ""}}, 37)).minutesLeft, "");
}

}  // namespace
}  // namespace quarrigan
