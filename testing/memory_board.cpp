// A board whose files are held in memory.
#include "testing/memory_board.h"

#include <array>

#include "door/driver.h"
#include "runtime/text.h"

namespace quarrigan {

namespace {

// Takes a half-open range. The last line gets its CR LF too, and an empty string becomes a blank
// line, so later lines keep their numbers.
std::string JoinLines(const std::string* begin, const std::string* end) {
  std::string text;
  for (const std::string* line = begin; line != end; ++line) text += *line + "\r\n";
  return text;
}

}  // namespace

MemoryBoard::MemoryBoard(const std::string& callerName) {
  const std::array<std::string, 8> config = {"Quarrigan BBS", "Sam",       "Sysop", "CALLINFO.BBS",
                                             "TOP10.ANS",     "TOP10.TXT", "NO",    "LOG"};
  files.files[kConfigFileName] = JoinLines(config.data(), config.data() + config.size());

  std::array<std::string, 35> dropFile{};
  // Numbers count lines from 1, as in the file; those not listed stay blank.
  const std::pair<int, const char*> sample[] = {
      {2, "0"},      {3, "Springfield"}, {4, "10"},        {5, "45"},          {6, "COLOR"},
      {7, "SECRET"}, {10, "14:29"},      {17, "555-0100"}, {18, "12-21-2026"}, {22, "42"},
      {25, "3"},     {26, "7"},          {27, "8"},        {29, "COM1"},       {30, "01-02-1970"},
  };
  dropFile[0] = callerName;
  for (const auto& [number, value] : sample) dropFile[number - 1] = value;
  // The configuration above gives this same file name on its fourth line; change both together.
  files.files["CALLINFO.BBS"] = JoinLines(dropFile.data(), dropFile.data() + dropFile.size());

  files.files[kScoreFileName] = RecordLine({"", "12-01-2026", ""});
}

int MemoryBoard::Run() {
  // The door is new on each run, but files, clock and line belong to the board, so a second run
  // starts from what the first left.
  Door door(platform);
  door.commandLine = commandLine;
  return RunDoor(door);
}

}  // namespace quarrigan
