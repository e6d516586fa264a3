// The folder check.
#include "door/folder_check.h"

#include <memory>

#include "door/configuration.h"
#include "door/folder_permissions.h"
#include "game/score_file.h"
#include "runtime/endings.h"
#include "runtime/error_numbers.h"
#include "runtime/input_bounds.h"
#include "runtime/text.h"

namespace quarrigan {

namespace {

// Goes through what a visit needs from the door folder and turns each RuntimeFailure it meets into
// a finding, so that one run can report several faults instead of ending at the first.
// CheckDoorFolder runs a Checker, which reads the configuration first because that names the drop
// file and the bulletins for the later looks. Without a readable configuration those looks are
// skipped and the others still run. FolderCheckReport then turns the findings into text and an
// exit status.
constexpr int kConfigLines = 8;
// Counted from 1, as an editor shows them, and quoted in the findings. They must match the order
// in which Quarr.Cfg is read, which the message about missing lines also lists.
constexpr int kDropFileLine = 4;
constexpr int kAnsiBulletinLine = 5;
constexpr int kPlainBulletinLine = 6;

std::string Failure(const RuntimeFailure& failure) {
  return failure.detail + " (error " + std::to_string(failure.number) + ")";
}

// Made for a single Run: the findings gather in the order of the looks and are not cleared between
// runs. It keeps references to the door and its file system, so the door must outlive it.
class Checker {
 public:
  explicit Checker(Door& d) : d_(d), files_(d.platform.files) {}

  // Runs one look; a failure becomes a finding with what to do.
  template <typename Look>
  bool Try(Look look, const std::string& todo, bool error = true) {
    // Only a RuntimeFailure becomes a finding; anything else thrown by a look passes through and
    // ends the check.
    try {
      look();
      return true;
    } catch (const RuntimeFailure& failure) {
      Add(Failure(failure) + "; " + todo, error);
      return false;
    }
  }

  void Add(const std::string& text, bool error = true) { findings_.push_back({error, text}); }

  std::vector<Finding> Run() {
    // Without the configuration the drop file and the bulletins are not known.
    const bool configured = CheckConfig();
    // This look stops at the first folder it refuses, so it adds one finding at most; a second
    // open folder shows up only after the first is put right. It does not wait for a good
    // configuration, since the door folder is looked at before any bulletin's.
    Try([&] { RefuseFoldersOpenToOthers(d_); }, "no visit starts until then");
    if (configured) CheckDropFile();
    CheckScoreFile();
    if (configured) {
      CheckBulletin(d_.config.ansiBulletinPath, kAnsiBulletinLine);
      CheckBulletin(d_.config.plainBulletinPath, kPlainBulletinLine);
    }
    // A warning, not an error: a visit can start and be played without the instructions.
    Try([&] { files_.ReadFile(kInstructionsFileName, kInstructionsLimit); },
        "callers who ask for the instructions end in the error trap; copy the sample Quarr.txt",
        false);
    return findings_;
  }

 private:
  bool CheckConfig() {
    try {
      ReadDoorConfig(d_);
      return true;
    } catch (const RuntimeFailure& failure) {
      // Reading past the end means that the file is there but too short. That case goes on below,
      // where the lines are counted, to tell the sysop which one is missing.
      if (failure.number != kErrorInputPastEnd) {
        Add(Failure(failure) + "; the door reads its eight lines from " + kConfigFileName +
            " in its folder: copy the sample and set them");
        return false;
      }
    }
    // Cut short: the first line it lacks.
    TextReader reader(files_.ReadFile(kConfigFileName, kConfigFileLimit), kConfigFileName);
    int lines = 0;
    while (!reader.AtEnd() && lines < kConfigLines) {
      reader.ReadLine();
      ++lines;
    }
    Add(std::string(kConfigFileName) + ": line " + std::to_string(lines + 1) +
        ": missing, the file has " + std::to_string(lines) + " of its " +
        std::to_string(kConfigLines) +
        " lines (board, sysop's first and last name, drop file, ANSI bulletin, plain "
        "bulletin, locked speed, LOG); add the lines it lacks");
    return false;
  }

  void CheckDropFile() {
    // A local visit is started without a drop file, so there is none to look at.
    if (d_.commandLine == "LOCAL") return;
    // A path given on the command line stands in for the one in Quarr.Cfg, so the finding has to
    // point the sysop to the place that really named the file.
    const bool given = d_.launch.dropFilePath.has_value();
    const std::string where =
        given ? "--dropfile"
              : std::string(kConfigFileName) + ": line " + std::to_string(kDropFileLine);
    try {
      ReadCallerInfo(d_);
    } catch (const RuntimeFailure& failure) {
      // The board writes it for each call: not being there before the first is no fault.
      const bool missing = failure.number == kErrorFileNotFound;
      Add(Failure(failure) + (missing ? "; the board writes it for each call: make sure " + where +
                                            " names the file the board writes"
                                      : "; " + where +
                                            " names it: it must be the board's "
                                            "drop file for this node"),
          !missing);
    }
  }

  void CheckScoreFile() {
    // The table that was read is thrown away; what counts is whether reading and parsing it fail.
    Try([&] { ReadScoreTable(files_.ReadFile(kScoreFileName, kScoreFileLimit)); },
        std::string("every visit needs it: copy the sample ") + kScoreFileName +
            " (the header record alone) into the door folder");
    bool lockFileThere = true;
    try {
      // The shared lock is used as a probe for the file. Any failure other than a missing file
      // leaves the flag true, so that the exclusive lock below meets the trouble again and reports
      // it.
      files_.LockShared(kScoreLockName);
    } catch (const RuntimeFailure& failure) {
      // The first visit makes it; this look must not.
      lockFileThere = failure.number != kErrorFileNotFound;
    }
    if (lockFileThere) {
      Try([&] { files_.LockExclusive(kScoreLockName); },
          std::string("every save takes this lock: it must be a file the door's user may "
                      "write (remove it; the next visit makes it)"));
    }
    Try([&] { files_.CheckReplaceable(kScoreFileName); },
        "every save replaces Quarr.dat by a new file beside it: let the door's user create "
        "files in the door folder");
  }

  // Two ways of writing are accepted: replacing the bulletin through a new file beside it, or,
  // where the folder forbids that, rewriting the existing file in place. An error is added only
  // when neither works.
  void CheckBulletin(const std::string& path, int line) {
    const std::string todo = std::string(kConfigFileName) + ": line " + std::to_string(line) +
                             " names it: let the door's user write it or create files in its "
                             "folder";
    try {
      files_.CheckReplaceable(path);
      return;
    } catch (const RuntimeFailure& failure) {
      // A folder closed to the door still lets it rewrite a bulletin that is there, in place.
      if (failure.number == kErrorPermissionDenied && Rewritable(path)) return;
      // The failure names the temporary file; the sysop knows the bulletin.
      const std::string what =
          failure.number == kErrorPathNotFound
              ? path + ": its folder does not exist (error " + std::to_string(failure.number) + ")"
              : Failure(failure);
      Add(what + "; " + todo + "; visits end in the error trap at their save");
    }
  }

  // Opened for appending with nothing to append: nothing changes, not even its time.
  bool Rewritable(const std::string& path) {
    // The read comes first so that a missing bulletin fails there, before the append could create
    // it. The reason for a failure is dropped, because the caller reports the one it already has.
    try {
      files_.ReadFile(path, kScoreFileLimit);
      files_.AppendFile(path, "");
      return true;
    } catch (const RuntimeFailure&) {
      return false;
    }
  }

  Door& d_;
  FileSystem& files_;
  std::vector<Finding> findings_;
};

}  // namespace

std::vector<Finding> CheckDoorFolder(Door& d) { return Checker(d).Run(); }

ToolResult FolderCheckReport(const std::vector<Finding>& findings) {
  ToolResult result;
  // Only errors decide the status. A folder with two warnings and no error gives status 0 and the
  // line that a visit would start.
  int errors = 0;
  for (const Finding& finding : findings) {
    result.output += std::string(finding.error ? "error: " : "warning: ") + finding.text + "\n";
    if (finding.error) ++errors;
  }
  result.status = errors == 0 ? 0 : 1;
  result.output += errors == 0 ? "quarrigan: a visit would start here\n"
                               : "quarrigan: no visit would start here: " + std::to_string(errors) +
                                     (errors == 1 ? " error\n" : " errors\n");
  return result;
}

}  // namespace quarrigan
