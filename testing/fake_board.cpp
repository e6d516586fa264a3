// A fake board around one visit.
#include "testing/fake_board.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "door/driver.h"
#include "runtime/text.h"
#include "testing/golden_coins.h"

namespace quarrigan {

namespace {

// Surrounds one door visit with a folder of real files and with a fake screen, keyboard, caller
// and clock. A test adjusts the config, caller details, scores and typed input, calls Run, then
// reads back the files and the screen. The config and caller details are kept as numbered lines in
// memory, and a change to one line rewrites its whole file. Settings must be in place before Run,
// which copies the options into a new Door.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace

// Entry 0 of both line lists is unused, so an index equals the line number in the file. With 36
// entries the caller file has 35 lines, and those without a sample value are written empty to keep
// the numbering.
FakeBoard::FakeBoard()
    : ownFolder_(std::make_unique<TemporaryFolder>("quarrigan")),
      folder_(ownFolder_->path()),
      files_(std::make_unique<PosixFileSystem>(folder_)),
      wait_(std::make_unique<FakeWait>(clock, keyboard, caller)),
      platform_(
          std::make_unique<Platform>(Platform{screen, keyboard, caller, clock, *files_, *wait_})),
      doorInfo_(36) {
  config_ = {"",          "Quarrigan BBS", "Sam", "Sysop", "CALLINFO.BBS",
             "TOP10.ANS", "TOP10.TXT",     "NO",  "LOG"};
  const std::pair<int, const char*> sample[] = {
      {1, "JOHN DOE"},  {2, "0"},           {3, "Springfield"}, {4, "10"},
      {5, "45"},        {6, "COLOR"},       {7, "SECRET"},      {10, "14:29"},
      {17, "555-0100"}, {18, "12-21-2026"}, {22, "42"},         {25, "3"},
      {26, "7"},        {27, "8"},          {29, "COM1"},       {30, "01-02-1970"},
  };
  for (const auto& [number, value] : sample) doorInfo_[number] = std::string(value);
  WriteConfig();
  WriteDoorInfo();
  WriteScores({{"", "12-01-2026", ""}});
}

// Writes no files and owns no folder: it works on what the first board wrote, so the first board
// should outlive it.
FakeBoard::FakeBoard(SharedFolder folder)
    : folder_(std::move(folder.path)),
      files_(std::make_unique<PosixFileSystem>(folder_)),
      wait_(std::make_unique<FakeWait>(clock, keyboard, caller)),
      platform_(
          std::make_unique<Platform>(Platform{screen, keyboard, caller, clock, *files_, *wait_})),
      doorInfo_(36) {}

// Just the folder is shared. The new node has its own screen, keyboard, caller and clock, so time
// moved on one board does not move on the other.
std::unique_ptr<FakeBoard> FakeBoard::AnotherNode(const FakeBoard& first) {
  return std::unique_ptr<FakeBoard>(new FakeBoard(SharedFolder{first.folder_}));
}

FakeBoard::~FakeBoard() = default;

std::unique_ptr<FakeBoard> FakeBoard::RemoteCaller(const std::string& name,
                                                   const std::string& displayMode) {
  auto board = std::make_unique<FakeBoard>();
  board->SetDoorInfoLine(1, name);
  board->SetDoorInfoLine(6, displayMode);
  return board;
}

std::unique_ptr<FakeBoard> FakeBoard::CommandLineLocal() {
  auto board = std::make_unique<FakeBoard>();
  board->commandLine = "LOCAL";
  return board;
}

// The caller's coins are known in advance, so win can select the outcome through what is typed.
// The second batch of keys is timed for ten seconds, after the opening answers.
std::unique_ptr<FakeBoard> FakeBoard::OneTurnOfAHundred(bool win) {
  auto board = RemoteCaller("John Doe", "MONO");
  board->WriteScores({{"Old Champ", "12-01-2026", " 999"},
                      {"Ann Lee", "12-21-2026", " 300"},
                      {"John Doe", "12-20-2026", " 250"}});
  GoldenCoins coins;
  board->caller.TypeAt(0ms, "\r\r\r1\r\r");
  board->caller.TypeAt(10s, coins.Typed(1, "100", win, "n") + "4\r");
  return board;
}

// Searches everything received so far, so text sent before this call counts too. The action runs
// at most once: done is set before it, so the text staying in the received bytes cannot start it
// again.
void FakeBoard::WhenShown(const std::string& text, std::function<void()> action) {
  wait_->SetObserver([this, text, action = std::move(action), done = false]() mutable {
    if (!done && caller.Received().find(text) != std::string::npos) {
      done = true;
      action();
    }
  });
}

// Each run gets a new Door but keeps the folder, so a second run finds the files the first one
// left. The Door stays in door_ after the run ends.
int FakeBoard::Run() {
  door_ = std::make_unique<Door>(*platform_);
  door_->commandLine = commandLine;
  door_->launch = launch;
  door_->givenCaller = givenCaller;
  // As on the real platform: a connection the options name has no modem lines.
  if (launch.NamesConnection()) caller.WithoutModem();
  return RunDoor(*door_);
}

// Call it before Run, which builds the Door from platform_. The wait was made with the board's own
// keyboard and keeps that one.
void FakeBoard::UseKeyboard(Keyboard& doorKeyboard) {
  platform_ =
      std::make_unique<Platform>(Platform{screen, doorKeyboard, caller, clock, *files_, *wait_});
}

std::string FakeBoard::Path(const std::string& name) const { return folder_ + "/" + name; }

// Replaces the whole file and creates its parent folders. Binary mode keeps the CR LF pairs as
// given.
void FakeBoard::WriteFile(const std::string& name, const std::string& contents) const {
  std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
  std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
  out << contents;
}

// A missing file reads as empty text; Exists tells the two apart.
std::string FakeBoard::ReadFile(const std::string& name) const {
  std::ifstream in(Path(name), std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

bool FakeBoard::Exists(const std::string& name) const {
  return std::filesystem::exists(Path(name));
}

// Removing a file that is not there is no error.
void FakeBoard::RemoveFile(const std::string& name) const { std::filesystem::remove(Path(name)); }

// A final CR LF adds no empty last line, but an empty line in the middle is kept. Missing and
// empty files both give an empty list.
std::vector<std::string> FakeBoard::Lines(const std::string& name) const {
  std::vector<std::string> lines;
  if (!Exists(name)) return lines;
  const std::string contents = ReadFile(name);
  std::size_t start = 0;
  while (start < contents.size()) {
    std::size_t end = contents.find("\r\n", start);
    if (end == std::string::npos) end = contents.size();
    lines.push_back(contents.substr(start, end - start));
    // For a last line without CR LF this steps past the end, which stops the loop: "AB" gives end
    // 2 and start 4.
    start = end + 2;
  }
  return lines;
}

// Valid numbers are 1 to 35. A higher one throws, and 0 changes an entry that is never written.
void FakeBoard::SetDoorInfoLine(int number, const std::string& value) {
  doorInfo_.at(number) = value;
  WriteDoorInfo();
}

void FakeBoard::WriteDoorInfo() const {
  WriteFile(config_[4], JoinLines({doorInfo_.begin() + 1, doorInfo_.end()}));
}

void FakeBoard::SetConfigLine(int number, const std::string& value) {
  config_.at(number) = value;
  WriteConfig();
}

void FakeBoard::WriteConfig() const {
  WriteFile(kConfigFileName, JoinLines({config_.begin() + 1, config_.end()}));
}

// The given records replace the entire score file, in the order given.
void FakeBoard::WriteScores(const std::vector<std::vector<std::string>>& records) const {
  std::string text;
  for (const auto& record : records) text += RecordLine(record);
  WriteFile(kScoreFileName, text);
}

std::string FakeBoard::ScreenText() const {
  std::string text;
  for (int row = 1; row <= Screen::kRows; ++row) {
    text += screen.TrimmedRowText(row);
    // Rows are separated by line ends, so the last row has none after it.
    if (row < Screen::kRows) text += '\n';
  }
  return text;
}

}  // namespace quarrigan
