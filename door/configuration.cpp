// Configuration and door information files.
#include "door/configuration.h"

#include "runtime/endings.h"
#include "runtime/error_numbers.h"
#include "runtime/text.h"

namespace quarrigan {

namespace {

constexpr int kNameLine = 1;
constexpr int kSpeedCodeLine = 2;
constexpr int kMinutesLine = 5;
constexpr int kDisplayModeLine = 6;
constexpr int kDataBitsLine = 27;
constexpr int kLocalLine = 28;
constexpr int kPortLine = 29;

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

}  // namespace

void ReadDoorConfig(Door& d) {
  TextReader reader(d.platform.files.ReadFile(kConfigFileName));
  DoorConfig& config = d.config;
  for (std::string* field : {&config.bbsName, &config.sysopFirstName, &config.sysopLastName,
                             &config.doorInfoPath, &config.ansiBulletinPath,
                             &config.plainBulletinPath, &config.lockedSpeed, &config.logSwitch}) {
    *field = reader.ReadLine();
  }
  d.bbsName = config.bbsName;
}

void SetUpCommandLineLocalMode(Door& d) {
  d.localMode = 1;
  d.userName = CleanCallerName(d.config.sysopFirstName + " " + d.config.sysopLastName);
  d.lineSpeedText = "Local";
  d.callerInfo.lines[kMinutesLine] = "999";
  d.bbsName = "DOS";
}

void ReadCallerInfo(Door& d) {
  TextReader reader(d.platform.files.ReadFile(d.config.doorInfoPath));
  // Lines past the table's room are read and dropped.
  for (int number = 1; !reader.AtEnd(); ++number) {
    std::string line = reader.ReadLine();
    if (number <= CallerInfo::kLastLine) d.callerInfo.lines[number] = std::move(line);
  }
  d.userName = CleanCallerName(d.callerInfo.Line(kNameLine));
  d.displayMode = d.callerInfo.Line(kDisplayModeLine);
  if (d.callerInfo.Line(kLocalLine) == "LOCAL") {
    d.localMode = 1;
    d.lineSpeedText = "Local";
  }
}

void DeriveLineSettings(Door& d) {
  d.portName = d.callerInfo.Line(kPortLine);
  if (d.portName == "COM1") {
    d.modemControlPort = 0x3FC;
    d.modemStatusPort = 0x3FE;
  } else if (d.portName == "COM2") {
    d.modemControlPort = 0x2FC;
    d.modemStatusPort = 0x2FE;
  }
  const std::string speedText =
      SpeedTextForCode(RoundHalfEven(TextNumber(d.callerInfo.Line(kSpeedCodeLine))));
  if (d.config.lockedSpeed == "NO" || d.config.lockedSpeed == "no") {
    d.config.lockedSpeed = speedText;
  }
  d.lineSpeedText = speedText;
}

void OpenSerialLine(Door& d) {
  const std::string& dataBits = d.callerInfo.Line(kDataBitsLine);
  if (!dataBits.empty() && dataBits.front() == '7') {
    d.framingText = ",E,7,1,CS,DS,CD";
  } else if (!dataBits.empty() && dataBits.front() == '8') {
    d.framingText = ",N,8,1,CS,DS,CD";
  } else {
    d.framingText.clear();
  }
  // Without register addresses the door could neither watch the carrier nor raise DTR.
  if (d.modemStatusPort == 0) throw RuntimeFailure{kErrorBadFileName};
  d.platform.serial.Open(d.portName + ":" + d.config.lockedSpeed + d.framingText);
  d.serialOpen = true;
}

void ComputeMinutesLeft(Door& d) {
  d.minutesLeft = ClampToInt16(RoundHalfEven(TextNumber(d.callerInfo.Line(kMinutesLine)) - 2));
}

}  // namespace quarrigan
