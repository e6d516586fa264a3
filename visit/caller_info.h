// What the board's drop file says about the caller, in whichever format it was written; read
// by door/drop_file.
#pragma once

#include <string>

namespace quarrigan {

enum class DropFileFormat {
  kCallInfo,   // CALLINFO.BBS, 35 lines (any name but those below)
  kDoorSys,    // DOOR.SYS, 52 lines (or the older 31)
  kDoor32Sys,  // DOOR32.SYS, 11 lines
  kDorInfo,    // DORINFOn.DEF, 13 lines (a 14th on some boards)
  kChainTxt,   // CHAIN.TXT, WWIV's, 32 lines and a few more
};

// How DOOR32.SYS says the caller is connected.
enum class CommType {
  kNone,    // the format has no such line
  kLocal,   // 0
  kSerial,  // 1
  kSocket,  // 2: a telnet socket handed over by its handle
  kOther,   // anything else
};

// Every text is cleaned of control bytes and double quotes where it is read; a line the file
// does not have is the empty text.
struct CallerInfo {
  DropFileFormat format = DropFileFormat::kCallInfo;
  std::string path;  // as the door was given it, for messages

  std::string name;  // the caller's real name
  int nameLine = 0;
  std::string alias;  // the caller's handle, where the file has one
  int aliasLine = 0;  // 0 when the file has no alias line

  bool local = false;  // the caller sits at the board's own console
  // The port: the text as written, where it was read, and COM1 or COM2 when it names one.
  std::string portText;
  int portLine = 0;
  std::string portName;
  CommType commType = CommType::kNone;
  std::string socketHandle;  // DOOR32.SYS line 2
  int socketHandleLine = 0;

  bool hasSpeedCode = false;  // only CALLINFO gives the speed as a code
  std::string speedCode;
  std::string connectionSpeed;  // the caller's speed in bits per second
  std::string dataBits;         // "7" or "8" in front
  std::string node;
  // DORINFOn.DEF carries its node in the file's name only, and boards that write one file per
  // node's folder all call it DORINFO1.DEF: a node on the command line wins over that.
  bool nodeFromFileName = false;
  std::string minutesLeft;
  std::string displayMode;  // "COLOR" or "MONO" (CALLINFO: as the board wrote it)

  // What the sysop's record screen shows.
  std::string security;
  std::string location;
  std::string timeEntered;
  std::string password;
  std::string birthDate;
  std::string phone;
  std::string uploads;
  std::string downloads;
  std::string timesOn;
  std::string lastCall;
  std::string userNumber;
};

}  // namespace quarrigan
