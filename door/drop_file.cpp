// Drop files: one reader per format, each filling the same named fields.
#include "door/drop_file.h"

#include <vector>

#include "runtime/input_bounds.h"
#include "runtime/text.h"

namespace quarrigan {

namespace {

// A file's lines numbered from 1, as many as the format has; the rest are dropped.
class DropLines {
 public:
  DropLines(std::string contents, int lastLine) {
    TextReader reader(std::move(contents));
    lines_.emplace_back();
    while (!reader.AtEnd() && static_cast<int>(lines_.size()) <= lastLine) {
      lines_.push_back(reader.ReadLine());
    }
  }
  // The line as written; decisions are taken on it.
  const std::string& Raw(int number) const {
    static const std::string kMissing;
    return number < static_cast<int>(lines_.size()) ? lines_[number] : kMissing;
  }
  // The line as it is kept for a later decision: cut, but otherwise as written.
  std::string Kept(int number) const { return Left(Raw(number), kShortFieldLength); }
  // The line as it may be shown or logged.
  std::string Text(int number, std::size_t length = kShortFieldLength) const {
    return Left(CleanCallerName(Raw(number)), length);
  }
  bool Has(int number) const { return number < static_cast<int>(lines_.size()); }

 private:
  std::vector<std::string> lines_;
};

std::string TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// Boards write the port as COM1, as the bare number 1, and in DOOR.SYS as COM1: with a colon.
std::string PortNameOf(const std::string& text) {
  if (text == "COM1" || text == "1") return "COM1";
  if (text == "COM2" || text == "2") return "COM2";
  return "";
}

void ReadCallInfo(const DropLines& lines, CallerInfo& info) {
  info.name = lines.Text(1, kNameLength);
  info.nameLine = 1;
  info.hasSpeedCode = true;
  info.speedCode = lines.Kept(2);
  info.location = lines.Text(3, kLocationLength);
  info.security = lines.Text(4);
  info.minutesLeft = lines.Kept(5);
  info.displayMode = lines.Text(6);
  info.password = lines.Text(7);
  info.timeEntered = lines.Text(10);
  info.phone = lines.Text(17);
  info.lastCall = lines.Text(18);
  info.timesOn = lines.Text(22);
  info.uploads = lines.Text(25);
  info.downloads = lines.Text(26);
  info.dataBits = lines.Kept(27);
  info.local = lines.Raw(28) == "LOCAL";
  info.portText = lines.Text(29);
  info.portLine = 29;
  info.portName = PortNameOf(lines.Raw(29));
  info.birthDate = lines.Text(30);
  info.connectionSpeed = lines.Kept(31);
}

void ReadDoorSys(const DropLines& lines, CallerInfo& info) {
  std::string port = TrimBlanks(lines.Raw(1));
  if (!port.empty() && port.back() == ':') port.pop_back();
  info.portText = lines.Text(1);
  info.portLine = 1;
  info.portName = PortNameOf(port);
  info.local = port == "COM0" || port == "0";
  info.connectionSpeed = lines.Kept(2);
  info.dataBits = Left(TrimBlanks(lines.Raw(3)), kShortFieldLength);
  info.node = lines.Text(4);
  info.name = lines.Text(10, kNameLength);
  info.nameLine = 10;
  info.location = lines.Text(11, kLocationLength);
  info.phone = lines.Text(12);
  info.password = lines.Text(14);
  info.security = lines.Text(15);
  info.timesOn = lines.Text(16);
  info.lastCall = lines.Text(17);
  info.minutesLeft = lines.Kept(19);
  // GR is ANSI graphics and a RIP terminal also speaks ANSI; NG and 7E are plain text.
  const std::string graphics = Capitals(TrimBlanks(lines.Raw(20)));
  info.displayMode = graphics == "GR" || graphics == "RIP" ? "COLOR" : "MONO";
  info.userNumber = lines.Text(26);
  info.uploads = lines.Text(28);
  info.downloads = lines.Text(29);
  // Lines 32 on are in the 52-line form only.
  info.birthDate = lines.Text(32);
  if (lines.Has(36)) {
    info.alias = lines.Text(36, kNameLength);
    info.aliasLine = 36;
  }
  info.timeEntered = lines.Text(44);
}

// Some boards write DOOR32.SYS line 9 in seconds (3480 for 58 minutes). No call is given more
// than a day, 1440 minutes, so anything above that is seconds, taken as whole minutes.
std::string Door32MinutesLeft(const std::string& text) {
  constexpr double kMinutesInADay = 1440;
  const double value = TextNumber(text);
  if (value <= kMinutesInADay) return text;
  return std::to_string(Floor(value / 60));
}

CommType CommTypeOf(const std::string& text) {
  const std::string type = TrimBlanks(text);
  if (type == "0") return CommType::kLocal;
  if (type == "1") return CommType::kSerial;
  if (type == "2") return CommType::kSocket;
  return CommType::kOther;
}

void ReadDoor32Sys(const DropLines& lines, CallerInfo& info) {
  info.commType = CommTypeOf(lines.Raw(1));
  info.local = info.commType == CommType::kLocal;
  info.portText = lines.Text(1);
  info.portLine = 1;
  // A serial call is on COM1; the file names no port and no framing, and 8 bits is the rule.
  if (info.commType == CommType::kSerial) info.portName = "COM1";
  info.dataBits = "8";
  info.socketHandle = lines.Text(2);
  info.socketHandleLine = 2;
  info.connectionSpeed = lines.Kept(3);
  info.userNumber = lines.Text(5);
  info.name = lines.Text(6, kNameLength);
  info.nameLine = 6;
  info.alias = lines.Text(7, kNameLength);
  info.aliasLine = 7;
  info.security = lines.Text(8);
  info.minutesLeft = Door32MinutesLeft(lines.Kept(9));
  // 1 ANSI, 3 RIP and 4 the richest graphics all speak ANSI; 0 ASCII and 2 AVATAR do not.
  const std::string emulation = TrimBlanks(lines.Raw(10));
  info.displayMode = emulation == "1" || emulation == "3" || emulation == "4" ? "COLOR" : "MONO";
  info.node = lines.Text(11);
}

}  // namespace

DropFileFormat DropFileFormatOf(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string name =
      Capitals(slash == std::string_view::npos ? path : path.substr(slash + 1));
  if (name == "DOOR.SYS") return DropFileFormat::kDoorSys;
  if (name == "DOOR32.SYS") return DropFileFormat::kDoor32Sys;
  return DropFileFormat::kCallInfo;
}

CallerInfo ReadDropFile(std::string_view path, std::string contents) {
  CallerInfo info;
  info.format = DropFileFormatOf(path);
  info.path = std::string(path);
  switch (info.format) {
    case DropFileFormat::kCallInfo:
      ReadCallInfo(DropLines(std::move(contents), 35), info);
      break;
    case DropFileFormat::kDoorSys:
      ReadDoorSys(DropLines(std::move(contents), 52), info);
      break;
    case DropFileFormat::kDoor32Sys:
      ReadDoor32Sys(DropLines(std::move(contents), 11), info);
      break;
  }
  return info;
}

}  // namespace quarrigan
