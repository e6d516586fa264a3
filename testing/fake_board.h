// A whole board around one door visit in tests: files in a fresh folder, a scripted caller
// and sysop, simulated time, and the door built and run on them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/platform.h"
#include "runtime/posix/posix_file_system.h"
#include "runtime/screen.h"
#include "testing/fake_keyboard.h"
#include "testing/fake_line.h"
#include "testing/fake_wait.h"
#include "testing/manual_clock.h"
#include "testing/temporary_folder.h"
#include "visit/door.h"

namespace quarrigan {

using namespace std::chrono_literals;

class FakeBoard {
 public:
  // A remote caller on COM1 at 2400 with 45 minutes from the board, in the given display mode.
  static std::unique_ptr<FakeBoard> RemoteCaller(const std::string& name,
                                                 const std::string& displayMode);
  // The sysop playing from the command line: local.
  static std::unique_ptr<FakeBoard> CommandLineLocal();
  // John Doe, third of this month's table (Old Champ, Ann Lee $300, John Doe $250), plays one
  // $100 turn that he wins or loses and leaves; "Found it." is shown before the turn.
  static std::unique_ptr<FakeBoard> OneTurnOfAHundred(bool win);

  FakeBoard();
  // Another node of a board: a door of its own in the first board's folder, whose files are
  // left as they are.
  static std::unique_ptr<FakeBoard> AnotherNode(const FakeBoard& first);
  ~FakeBoard();
  FakeBoard(const FakeBoard&) = delete;
  FakeBoard& operator=(const FakeBoard&) = delete;

  // Builds the door on the board's files and runs the whole visit; returns the exit status.
  int Run();
  Door& door() { return *door_; }
  // For fault injection into the door's file operations.
  PosixFileSystem& files() { return *files_; }
  FakeWait& wait() { return *wait_; }
  // For tests that run single start-up steps on a door of their own.
  Platform& platform() { return *platform_; }
  // The door reads this keyboard in place of the scripted one (which it may wrap).
  void UseKeyboard(Keyboard& doorKeyboard);

  // Files in the board's folder; a name may have folders in front, which are made.
  std::string Path(const std::string& name) const;
  void WriteFile(const std::string& name, const std::string& contents) const;
  std::string ReadFile(const std::string& name) const;
  bool Exists(const std::string& name) const;
  void RemoveFile(const std::string& name) const;
  // The lines of a file without their CR LF.
  std::vector<std::string> Lines(const std::string& name) const;
  std::vector<std::string> LogLines() const { return Lines(kActivityLogName); }
  std::vector<std::string> ErrorLogLines() const { return Lines(kErrorLogName); }

  // The door information file: 35 lines, numbered from 1.
  void SetDoorInfoLine(int number, const std::string& value);
  void WriteDoorInfo() const;
  // The eight configuration lines.
  void SetConfigLine(int number, const std::string& value);
  void WriteConfig() const;
  // The score file from records of name, date, score.
  void WriteScores(const std::vector<std::vector<std::string>>& records) const;

  // Every row of the local screen, trimmed, joined with LF.
  std::string ScreenText() const;

  // Runs action once, at the first wait of the visit after its caller was sent text: what
  // another node or the sysop does while this visit is at that point.
  void WhenShown(const std::string& text, std::function<void()> action);

  std::string commandLine = "1";
  LaunchOptions launch;  // the options before the command line
  // The caller as the connection introduced them (rlogin), in place of the drop file.
  std::optional<CallerInfo> givenCaller;
  ManualClock clock{2026, 12, 22, 14, 30, 0};
  Screen screen;
  FakeKeyboard keyboard{clock};
  FakeLine caller{clock};

 private:
  struct SharedFolder {
    std::string path;
  };
  explicit FakeBoard(SharedFolder folder);

  // None on another node, which shares the first board's folder.
  std::unique_ptr<TemporaryFolder> ownFolder_;
  std::string folder_;
  std::unique_ptr<PosixFileSystem> files_;
  std::unique_ptr<FakeWait> wait_;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<Door> door_;
  std::vector<std::string> doorInfo_;
  std::vector<std::string> config_;
};

}  // namespace quarrigan
