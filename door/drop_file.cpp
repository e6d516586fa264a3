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

// The file's name in capitals, without the folders in front.
std::string FileNameOf(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return Capitals(slash == std::string_view::npos ? path : path.substr(slash + 1));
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

// Some boards write DOOR32.SYS line 9 in seconds (3480 for 58 minutes). WWIV, which names
// itself on line 4, always does; for the others, no call is given more than a day, 1440
// minutes, so anything above that is seconds. Seconds are taken as whole minutes.
std::string Door32MinutesLeft(const std::string& text, const std::string& boardName) {
  constexpr double kMinutesInADay = 1440;
  const bool inSeconds = Capitals(TrimBlanks(boardName)).rfind("WWIV", 0) == 0;
  const double value = TextNumber(text);
  if (text.empty() || (!inSeconds && value <= kMinutesInADay)) return text;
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
  info.minutesLeft = Door32MinutesLeft(lines.Kept(9), lines.Raw(4));
  // 1 ANSI, 3 RIP and 4 the richest graphics all speak ANSI; 0 ASCII and 2 AVATAR do not.
  const std::string emulation = TrimBlanks(lines.Raw(10));
  info.displayMode = emulation == "1" || emulation == "3" || emulation == "4" ? "COLOR" : "MONO";
  info.node = lines.Text(11);
}

// DORINFO1.DEF line 5, "38400 BAUD,N,8,1": the speed in front, then parity, data bits and stop
// bits. Some boards write the speed alone; a line without framing is 8 bits, as every board's is.
void ReadDorInfoSpeed(const std::string& text, CallerInfo& info) {
  const std::string line = TrimBlanks(text);
  const std::size_t speedEnd = line.find_first_of(" ,");
  info.connectionSpeed = Left(line.substr(0, speedEnd), kShortFieldLength);
  info.dataBits = "8";
  const std::size_t parity = line.find(',');
  if (parity == std::string::npos) return;
  const std::size_t bits = line.find(',', parity + 1);
  if (bits == std::string::npos) return;
  const std::size_t bitsEnd = line.find(',', bits + 1);
  info.dataBits =
      Left(TrimBlanks(line.substr(
               bits + 1, bitsEnd == std::string::npos ? std::string::npos : bitsEnd - bits - 1)),
           kShortFieldLength);
}

void ReadDorInfo(const DropLines& lines, CallerInfo& info) {
  const std::string port = Capitals(TrimBlanks(lines.Raw(4)));
  info.portText = lines.Text(4);
  info.portLine = 4;
  info.portName = PortNameOf(port);
  info.local = port == "COM0" || port == "0";
  ReadDorInfoSpeed(lines.Raw(5), info);
  // The name comes in two halves. A board that allows handles writes the handle alone on line
  // 7; ENiGMA writes the name's first word on both lines.
  const std::string first = TrimBlanks(lines.Raw(7));
  const std::string last = TrimBlanks(lines.Raw(8));
  const std::string name = last.empty() || last == first ? first : first + " " + last;
  info.name = Left(CleanCallerName(name), kNameLength);
  info.nameLine = 7;
  info.location = lines.Text(9, kLocationLength);
  // 0 is plain text; 1 is ANSI on most boards and 2 ANSI colour on RBBS's reckoning (ENiGMA
  // writes 2), so anything but 0 is colour.
  const std::string graphics = TrimBlanks(lines.Raw(10));
  info.displayMode = graphics.empty() || TextNumber(graphics) == 0 ? "MONO" : "COLOR";
  info.security = lines.Text(11);
  info.minutesLeft = lines.Kept(12);
}

// The node in a name such as DORINFO2.DEF; empty for DORINFO.DEF and any other name.
std::string DorInfoNodeOf(const std::string& name) {
  constexpr std::string_view kFront = "DORINFO";
  constexpr std::string_view kBack = ".DEF";
  if (name.size() <= kFront.size() + kBack.size()) return "";
  const std::string digits = name.substr(kFront.size(), name.size() - kFront.size() - kBack.size());
  for (char c : digits) {
    if (c < '0' || c > '9') return "";
  }
  return Left(digits, kShortFieldLength);
}

// Seconds since midnight, as CHAIN.TXT line 24 gives the time of the call, as HH:MM.
std::string ClockTimeOf(const std::string& text) {
  constexpr int kSecondsInADay = 24 * 60 * 60;
  const std::string seconds = TrimBlanks(text);
  if (seconds.empty() || seconds.size() > 5) return "";
  for (char c : seconds) {
    if (c < '0' || c > '9') return "";
  }
  const int value = std::stoi(seconds);
  if (value >= kSecondsInADay) return "";
  const int minutes = value / 60;
  const auto twoDigits = [](int number) {
    return std::string(1, static_cast<char>('0' + number / 10)) +
           static_cast<char>('0' + number % 10);
  };
  return twoDigits(minutes / 60) + ":" + twoDigits(minutes % 60);
}

void ReadChainTxt(const DropLines& lines, CallerInfo& info) {
  info.userNumber = lines.Text(1);
  info.alias = lines.Text(2, kNameLength);
  info.aliasLine = 2;
  info.name = lines.Text(3, kNameLength);
  info.nameLine = 3;
  // WWIV leaves the real name empty where it never asks for one: the handle is the name then.
  if (TrimLeft(info.name).empty()) {
    info.name = info.alias;
    info.nameLine = 2;
  }
  info.lastCall = lines.Text(8);
  info.security = lines.Text(11);
  info.displayMode = TrimBlanks(lines.Raw(14)) == "1" ? "COLOR" : "MONO";
  info.local = TrimBlanks(lines.Raw(15)) == "0";
  // Seconds, written as "    3540.00", taken in whole minutes.
  const std::string seconds = TrimBlanks(lines.Raw(16));
  if (!seconds.empty()) info.minutesLeft = std::to_string(Floor(TextNumber(seconds) / 60));
  // The caller's speed, or "KB" for a caller at the keyboard.
  info.connectionSpeed = Left(TrimBlanks(lines.Raw(20)), kShortFieldLength);
  const std::string port = TrimBlanks(lines.Raw(21));
  info.portText = lines.Text(21);
  info.portLine = 21;
  info.portName = PortNameOf(port);
  info.timeEntered = ClockTimeOf(lines.Raw(24));
  info.uploads = lines.Text(27);
  info.downloads = lines.Text(29);
  // "8N1".
  info.dataBits = Left(TrimBlanks(lines.Raw(30)), kShortFieldLength);
}

}  // namespace

DropFileFormat DropFileFormatOf(std::string_view path) {
  const std::string name = FileNameOf(path);
  if (name == "DOOR.SYS") return DropFileFormat::kDoorSys;
  if (name == "DOOR32.SYS") return DropFileFormat::kDoor32Sys;
  if (name == "CHAIN.TXT") return DropFileFormat::kChainTxt;
  if (name == "DORINFO.DEF" || !DorInfoNodeOf(name).empty()) return DropFileFormat::kDorInfo;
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
    case DropFileFormat::kDorInfo:
      ReadDorInfo(DropLines(std::move(contents), 13), info);
      info.node = DorInfoNodeOf(FileNameOf(path));
      info.nodeFromFileName = !info.node.empty();
      break;
    case DropFileFormat::kChainTxt:
      ReadChainTxt(DropLines(std::move(contents), 32), info);
      break;
  }
  return info;
}

}  // namespace quarrigan
