// Configuration and door information files.
#include "door/configuration.h"

#include <charconv>
#include <string_view>

#include "door/drop_file.h"
#include "runtime/endings.h"
#include "runtime/error_numbers.h"
#include "runtime/input_bounds.h"
#include "runtime/text.h"

namespace quarrigan {

namespace {

std::string SpeedTextForCode(std::int64_t code) {
  switch (code) {
    case 0:
      return "2400";
    case 1:
      return "300";
    case 2:
      return "1200";
    case 3:
      return "9600";
    default:
      return "";
  }
}

// A connection speed as boards write it ("19200", "38400 "); empty when it is no number.
std::string BitsPerSecondText(std::string_view text) {
  std::size_t at = text.find_first_not_of(' ');
  if (at == std::string_view::npos) return "";
  const std::size_t end = text.find_last_not_of(' ') + 1;
  while (at + 1 < end && text[at] == '0') ++at;
  const std::string_view digits = text.substr(at, end - at);
  // Seven digits are more than any line runs at; more would not fit the status row.
  if (digits.size() > 7 || digits == "0") return "";
  for (char c : digits) {
    if (c < '0' || c > '9') return "";
  }
  return std::string(digits);
}

// The speed shown and used: the code's, or where the code is outside the table (or the file
// gives none) the connection speed the file states.
std::string CallerSpeedText(const CallerInfo& info) {
  if (info.hasSpeedCode) {
    std::string speed = SpeedTextForCode(RoundHalfEven(TextNumber(info.speedCode)));
    if (!speed.empty()) return speed;
  }
  return BitsPerSecondText(info.connectionSpeed);
}

// Where the caller's line comes from.
enum class LineSource {
  kCommandLine,     // the connection option the board put on the command line
  kDropFileSocket,  // the socket handle in DOOR32.SYS
  kSerialPort,      // a modem on COM1 or COM2
};

// An option on the command line is the board's last word on the connection, over the file.
LineSource LineSourceOf(const Door& d) {
  if (d.launch.NamesConnection()) return LineSource::kCommandLine;
  if (d.callerInfo.commType == CommType::kSocket) return LineSource::kDropFileSocket;
  return LineSource::kSerialPort;
}

std::string LineReference(const CallerInfo& info, int line) {
  return info.path + ": line " + std::to_string(line) + ": ";
}

int SocketHandleOf(const CallerInfo& info) {
  const std::string& text = info.socketHandle;
  int handle = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), handle);
  if (error != std::errc{} || end != text.data() + text.size() || handle < 0) {
    throw RuntimeFailure{kErrorBadFileName,
                         LineReference(info, info.socketHandleLine) + "socket handle \"" + text +
                             "\" is no open socket; the board must hand one over or put "
                             "--socket, --stdio or --connect on the command line"};
  }
  return handle;
}

const char* FormatName(DropFileFormat format) {
  switch (format) {
    case DropFileFormat::kCallInfo:
      return "CALLINFO";
    case DropFileFormat::kDoorSys:
      return "DOOR.SYS";
    case DropFileFormat::kDoor32Sys:
      return "DOOR32.SYS";
    case DropFileFormat::kDorInfo:
      return "DORINFO";
    case DropFileFormat::kChainTxt:
      return "CHAIN.TXT";
  }
  return "";
}

void TraceLine(Door& d, std::string_view topic, const std::string& text) {
  d.platform.trace.Line(topic, text);
}

// Every field the door takes from the drop file, as it was read (cleaned and cut).
void TraceCallerInfo(Door& d) {
  const CallerInfo& info = d.callerInfo;
  if (d.givenCaller) {
    TraceLine(d, "drop file", "none read: the caller as the connection's start-up named him");
  } else {
    TraceLine(d, "drop file", info.path + " read as " + FormatName(info.format));
  }
  const auto field = [&](const char* name, const std::string& value, int line) {
    TraceLine(d, "drop file",
              std::string(name) + (line > 0 ? " (line " + std::to_string(line) + ")" : "") +
                  ": \"" + value + "\"");
  };
  field("name", info.name, info.nameLine);
  if (info.aliasLine != 0) field("alias", info.alias, info.aliasLine);
  field("port", info.portText, info.portLine);
  if (info.socketHandleLine != 0) field("socket handle", info.socketHandle, info.socketHandleLine);
  if (info.hasSpeedCode) field("speed code", info.speedCode, 0);
  field("connection speed", info.connectionSpeed, 0);
  field("data bits", info.dataBits, 0);
  field("node", info.node, 0);
  field("minutes left", info.minutesLeft, 0);
  field("display mode", info.displayMode, 0);
  field("security", info.security, 0);
  field("location", info.location, 0);
  TraceLine(d, "drop file",
            info.local ? "the caller is at the board's console (local)" : "the caller is remote");
}

// The connection the command line names, as the sysop wrote it.
std::string CommandLineConnection(const LaunchOptions& launch) {
  if (launch.socketDescriptor) return "--socket=" + std::to_string(*launch.socketDescriptor);
  if (launch.standardStreams) return "--stdio";
  if (launch.connectAddress) return "--connect=" + *launch.connectAddress;
  return "";
}

// What the board put on the command line about this node and its minutes.
void TakeSwitches(Door& d) {
  CallerInfo& info = d.callerInfo;
  const bool traced = d.platform.trace.On();
  if ((info.node.empty() || info.nodeFromFileName) && d.launch.node) {
    if (traced) {
      d.platform.trace.Line(
          "drop file",
          "node \"" + *d.launch.node + "\" from -N" +
              (info.node.empty() ? "" : ", over the file name's \"" + info.node + "\""));
    }
    info.node = *d.launch.node;
  }
  if (d.launch.minutesLeft) {
    if (traced) {
      d.platform.trace.Line("drop file", "minutes left \"" + *d.launch.minutesLeft +
                                             "\" from -T, over \"" + info.minutesLeft + "\"");
    }
    info.minutesLeft = *d.launch.minutesLeft;
  }
}

}  // namespace

void ReadDoorConfig(Door& d) {
  TextReader reader(d.platform.files.ReadFile(kConfigFileName, kConfigFileLimit), kConfigFileName);
  DoorConfig& config = d.config;
  for (std::string* field : {&config.bbsName, &config.sysopFirstName, &config.sysopLastName,
                             &config.doorInfoPath, &config.ansiBulletinPath,
                             &config.plainBulletinPath, &config.lockedSpeed, &config.logSwitch}) {
    *field = reader.ReadLine();
    // Taken at once, so that the goodbye after a file cut short still names the board.
    if (field == &config.bbsName) d.bbsName = config.bbsName;
  }
}

void SetUpCommandLineLocalMode(Door& d) {
  d.localMode = 1;
  d.userName =
      Left(CleanCallerName(d.config.sysopFirstName + " " + d.config.sysopLastName), kNameLength);
  d.lineSpeedText = "Local";
  d.callerInfo.minutesLeft = "999";
  d.bbsName = "DOS";
  TakeSwitches(d);
  if (d.platform.trace.On()) {
    TraceLine(d, "connection", "none: LOCAL on the command line, no drop file read");
  }
}

void ReadCallerInfo(Door& d) {
  if (d.givenCaller) {
    d.callerInfo = *d.givenCaller;
  } else {
    const std::string& path =
        d.launch.dropFilePath ? *d.launch.dropFilePath : d.config.doorInfoPath;
    d.callerInfo = ReadDropFile(path, d.platform.files.ReadFile(path, kDropFileLimit));
  }
  // As read, before anything is refused: what a refused file held is what the sysop looks for.
  if (d.platform.trace.On()) TraceCallerInfo(d);
  TakeSwitches(d);
  const CallerInfo& info = d.callerInfo;
  // A caller without a handle is known by the real name, as where the format has no alias.
  const bool byAlias = d.launch.alias && info.aliasLine != 0 && !TrimLeft(info.alias).empty();
  d.userName = byAlias ? info.alias : info.name;
  // A nameless caller would be saved as a player of no name, new at every visit.
  if (TrimLeft(d.userName).empty()) {
    throw RuntimeFailure{kErrorCallerNameEmpty,
                         LineReference(info, byAlias ? info.aliasLine : info.nameLine) +
                             "the caller's name is empty"};
  }
  d.displayMode = info.displayMode;
  // Boards that run a door on standard I/O or hand it a socket may still write "local" (comm
  // type 0) in the file: the connection they name on the command line is the caller's.
  if (info.local && !d.launch.NamesConnection()) {
    d.localMode = 1;
    d.lineSpeedText = "Local";
  }
  if (d.platform.trace.On()) {
    TraceLine(d, "drop file",
              "the caller is known as \"" + d.userName + "\"" +
                  (byAlias ? " (the alias, --alias)" : "") +
                  (info.local && d.launch.NamesConnection()
                       ? "; the local mark gives way to the command line's connection"
                       : ""));
    if (d.localMode == 1) TraceLine(d, "connection", "none: a local visit, on this screen only");
  }
}

void DeriveLineSettings(Door& d) {
  const CallerInfo& info = d.callerInfo;
  d.portName = info.portName;
  // The classic port addresses, for a modem on COM1 or COM2 alone; a port without them is one
  // the door does not open.
  if (LineSourceOf(d) == LineSource::kSerialPort) {
    if (d.portName == "COM1") {
      d.modemControlPort = 0x3FC;
      d.modemStatusPort = 0x3FE;
    } else if (d.portName == "COM2") {
      d.modemControlPort = 0x2FC;
      d.modemStatusPort = 0x2FE;
    }
  }
  const std::string speedText = CallerSpeedText(info);
  if (d.config.lockedSpeed == "NO" || d.config.lockedSpeed == "no") {
    d.config.lockedSpeed = speedText;
  }
  d.lineSpeedText = speedText;
}

void OpenSerialLine(Door& d) {
  const CallerInfo& info = d.callerInfo;
  const std::string& dataBits = info.dataBits;
  if (!dataBits.empty() && dataBits.front() == '7') {
    d.framingText = ",E,7,1,CS,DS,CD";
  } else if (!dataBits.empty() && dataBits.front() == '8') {
    d.framingText = ",N,8,1,CS,DS,CD";
  } else {
    d.framingText.clear();
  }
  const std::string deviceText = d.portName + ":" + d.config.lockedSpeed + d.framingText;
  Trace& trace = d.platform.trace;
  switch (LineSourceOf(d)) {
    case LineSource::kCommandLine:
      if (trace.On()) {
        trace.Line("connection", "the command line's: " + CommandLineConnection(d.launch) +
                                     (d.launch.telnet ? ", telnet" : ""));
      }
      d.platform.line.Open(deviceText);
      break;
    case LineSource::kDropFileSocket:
      if (trace.On()) {
        trace.Line("connection", "the socket handle \"" + info.socketHandle + "\" of " + info.path +
                                     " line " + std::to_string(info.socketHandleLine));
      }
      d.platform.line.OpenSocket(SocketHandleOf(info));
      break;
    case LineSource::kSerialPort:
      if (info.commType == CommType::kOther) {
        throw RuntimeFailure{kErrorBadFileName, LineReference(info, info.portLine) +
                                                    "comm type \"" + info.portText +
                                                    "\" is not 0, 1 or 2"};
      }
      // Only COM1 and COM2 have port addresses.
      if (d.modemStatusPort == 0) {
        throw RuntimeFailure{kErrorBadFileName, LineReference(info, info.portLine) + "port \"" +
                                                    info.portText + "\" is not COM1 or COM2"};
      }
      if (trace.On()) trace.Line("connection", "a modem, opened as " + deviceText);
      d.platform.line.Open(deviceText);
      break;
  }
  d.serialOpen = true;
}

void ComputeMinutesLeft(Door& d) {
  d.minutesLeft = ClampToInt16(RoundHalfEven(TextNumber(d.callerInfo.minutesLeft) - 2));
}

}  // namespace quarrigan
