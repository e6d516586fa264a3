// The drop-file readers: the format by name, and what every reader lets through.
#include "door/drop_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarrigan {
namespace {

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
      {"DOOR.SYS.BAK", DropFileFormat::kCallInfo},
      {"", DropFileFormat::kCallInfo},
  };
  for (const auto& c : cases) EXPECT_EQ(DropFileFormatOf(c.path), c.format) << c.path;
}

bool IsClean(const std::string& text) {
  for (char c : text) {
    const unsigned char code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127 || c == '"') return false;
  }
  return true;
}

// Every line of the file carries terminal commands: none of them may reach a shown field.
TEST(DropFile, NoShownFieldKeepsAControlByteOrAQuote) {
  std::string hostile;
  for (int line = 1; line <= 60; ++line)
    hostile +=
        "a\x1b[2J\x07\"\x7f"
        "b\r\n";
  for (const char* path : {"CALLINFO.BBS", "DOOR.SYS", "DOOR32.SYS"}) {
    const CallerInfo info = ReadDropFile(path, hostile);
    const std::vector<std::string> shown = {
        info.name,       info.alias,      info.portText,    info.socketHandle, info.node,
        info.security,   info.location,   info.timeEntered, info.password,     info.birthDate,
        info.phone,      info.uploads,    info.downloads,   info.timesOn,      info.lastCall,
        info.userNumber, info.displayMode};
    for (const std::string& field : shown) EXPECT_TRUE(IsClean(field)) << path << ": " << field;
    EXPECT_EQ(info.name, "a[2J'b") << path;
  }
}

// Lines counted from 1; the others empty.
std::string FileOf(const std::vector<std::pair<int, std::string>>& lines, int count) {
  std::vector<std::string> all(count + 1);
  for (const auto& [number, text] : lines) all[number] = text;
  std::string contents;
  for (int number = 1; number <= count; ++number) contents += all[number] + "\r\n";
  return contents;
}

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
    EXPECT_EQ(info.portName, c.portName) << c.path << " " << c.contents;
    EXPECT_EQ(info.local, c.local) << c.path << " " << c.contents;
    EXPECT_EQ(info.displayMode, c.displayMode) << c.path << " " << c.contents;
  }
}

// A day has 1440 minutes: a larger line 9 is seconds, as some boards write it.
TEST(DropFile, Door32MinutesAboveADayAreSeconds) {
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

// Every line as long as a file may hold: each field is cut where it enters, a name to 40
// characters, the location to 40, everything else to 20.
TEST(DropFile, EveryFieldIsCutToItsLength) {
  std::string longLines;
  for (int line = 1; line <= 60; ++line) longLines += std::string(1000, 'n') + "\r\n";
  for (const char* path : {"CALLINFO.BBS", "DOOR.SYS", "DOOR32.SYS"}) {
    const CallerInfo info = ReadDropFile(path, longLines);
    EXPECT_EQ(info.name, std::string(40, 'n')) << path;
    if (info.aliasLine != 0) {
      EXPECT_EQ(info.alias, std::string(40, 'n')) << path;
    }
    if (info.format != DropFileFormat::kDoor32Sys) {
      EXPECT_EQ(info.location, std::string(40, 'n')) << path;
    }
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

}  // namespace
}  // namespace quarrigan
