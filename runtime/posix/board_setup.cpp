// --add-board.
#include "runtime/posix/board_setup.h"

#include <filesystem>
#include <optional>
#include <vector>

#include "runtime/board_ports.h"
#include "runtime/endings.h"
#include "runtime/input_bounds.h"
#include "runtime/posix/posix_file_system.h"

namespace quarrigan {

namespace {

namespace fs = std::filesystem;

// Reads the /proc/self/exe link, which leads to the running binary itself even when it was started
// through PATH or a symbolic link. A program at /usr/games/quarrigan gives bin = /usr/games, so
// /usr/share/quarrigan/data is tried first and /usr/data second. Returns nothing when the link
// cannot be read or neither folder qualifies.
std::optional<fs::path> SampleFolder() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  const fs::path bin = program.parent_path();
  for (const fs::path& folder :
       {bin.parent_path() / "share" / "quarrigan" / "data", bin.parent_path() / "data"}) {
    // Quarr.Cfg marks a folder as the sample. With the error argument, a folder that is not there
    // counts as false instead of throwing, and the loop goes on.
    if (fs::is_regular_file(folder / "Quarr.Cfg", error)) return folder;
  }
  return std::nullopt;
}

}  // namespace

// Only builds text and touches no file. Tag, folder and port go in as they stand, so AddBoard
// passes a tag it has checked and an absolute folder.
std::string BoardSetupText(const std::string& serverFolder, const std::string& tag, int port) {
  const std::string p = std::to_string(port);
  const std::string unit = "quarrigan-rlogin@" + tag + ".socket";
  // Neighbouring literals join before + applies, so a value put between them needs a + on both
  // sides.
  return "Board " + tag + ": folder " + serverFolder + "/boards/" + tag + ", port " + p +
         " on 127.0.0.1.\n"
         "Its Quarr.Cfg names the board (line 1) and its sysop (lines 2 and 3).\n"
         "\n"
         "systemd (the package installs quarrigan-rlogin@.socket and @.service, which run in\n"
         "/var/lib/quarrigan; for another server folder change WorkingDirectory= and\n"
         "ReadWritePaths= in a drop-in of the service):\n"
         "  mkdir -p /etc/systemd/system/" +
         unit +
         ".d\n"
         "  printf '[Socket]\\nListenStream=127.0.0.1:" +
         p + "\\n' > /etc/systemd/system/" + unit +
         ".d/port.conf\n"
         "  systemctl daemon-reload && systemctl enable --now " +
         unit +
         "\n"
         "\n"
         "inetd, without systemd (one line in /etc/inetd.conf):\n"
         "  127.0.0.1:" +
         p + " stream tcp nowait quarrigan /usr/games/quarrigan quarrigan --rlogin --board=" + tag +
         " --server-folder=" + serverFolder +
         "\n"
         "\n"
         "A board on another machine reaches the port through OpenSSH: its key in\n"
         "~quarrigan/.ssh/authorized_keys on this machine, allowed nothing but this port:\n"
         "  restrict,port-forwarding,permitopen=\"127.0.0.1:" +
         p + "\",command=\"/bin/false\" ssh-ed25519 KEY " + tag +
         "\n"
         "and on the board's machine a forward kept up (or stunnel in its place):\n"
         "  ssh -N -L " +
         p + ":127.0.0.1:" + p +
         " quarrigan@THIS-SERVER\n"
         "\n"
         "The board's entry, on this machine or through that forward:\n"
         "  Synchronet, an external program:\n"
         "    ?rlogin 127.0.0.1:" +
         p + " -s [" + tag +
         "] -t ansi -q -P\n"
         "    (a JavaScript module that Synchronet runs itself: its native, I/O method and\n"
         "    drop-file settings do not apply; the client name is the caller's alias by\n"
         "    default, and the tag alone as the server name leaves the caller known by it;\n"
         "    without -t ansi the caller's own terminal type and speed go)\n"
         "  ENiGMA, a menu entry of the door_party module:\n"
         "    module: door_party\n"
         "    config: { host: \"127.0.0.1\", sshPort: 22, rloginPort: " +
         p + ", bbsTag: \"" + tag +
         "\",\n"
         "              username: \"ACCOUNT\", password: \"PASSWORD\" }\n"
         "    (door_party logs in to host:sshPort with a password and asks that server to\n"
         "    open host:rloginPort, so the account's sshd Match block needs\n"
         "    AllowTcpForwarding local and PermitOpen 127.0.0.1:" +
         p +
         "; from another machine,\n"
         "    host stays 127.0.0.1 and sshPort is a forward kept up to this machine's port 22)\n"
         "  Mystic, an outbound rlogin menu command to 127.0.0.1:" +
         p +
         " with the server user\n"
         "    [" +
         tag +
         "] followed by the caller's name, and the terminal type ansi.\n"
         "\n"
         "The league across the boards: " +
         serverFolder +
         "/league.ans, league.txt and\n"
         "league.json, rewritten after every visit.\n";
}

// Works in the order check, look up, make the folder, record the port, print; a step that fails
// ends the run before the later ones. The status is 2 for a bad tag, 1 for any failure reported
// after that and 0 once the text is out.
int AddBoard(const std::string& serverFolder, const std::string& tag, std::FILE* out,
             std::FILE* err) {
  // Checked before the disk is touched, because the tag becomes a folder name, part of a unit name
  // and a word in the printed configuration lines.
  if (!ValidBoardTag(tag)) {
    std::fprintf(err, "quarrigan: a board tag is 1 to %zu letters, digits, - or _: %s\n",
                 kBoardTagLimit, tag.c_str());
    return 2;
  }
  std::error_code error;
  // The folder is printed into lines that other programs run from their own working directory, so
  // it must be absolute. From /var/lib, ./quarrigan becomes /var/lib/quarrigan.
  const fs::path server = fs::absolute(serverFolder, error).lexically_normal();
  try {
    PosixFileSystem files(server.string());
    std::string portsText;
    try {
      portsText = files.ReadFile(kBoardPortsName, kBoardPortsLimit);
    } catch (const RuntimeFailure&) {
      // The first board of this server.
    }
    std::vector<BoardPort> boards = ParseBoardPorts(portsText);
    std::optional<BoardPort> board = BoardOfTag(boards, tag);
    // A tag already listed keeps its port, so a second run prints the same numbers. A new one gets
    // its port from the list as it stood, then joins it to be written below.
    if (!board) {
      board = BoardPort{tag, NextBoardPort(boards)};
      boards.push_back(*board);
    }
    // Named from the entry, not the argument, so the folder, the ports file and the printed text
    // agree.
    const fs::path folder = server / "boards" / board->tag;
    if (!fs::is_directory(folder, error)) {
      // Looked for only when a folder must be made: an existing board's text can be printed again
      // without the sample files.
      const std::optional<fs::path> sample = SampleFolder();
      if (!sample) {
        std::fprintf(err, "quarrigan: no sample files (share/quarrigan/data) beside the program\n");
        return 1;
      }
      fs::create_directories(folder);
      for (const auto& entry : fs::directory_iterator(*sample)) {
        // Only the regular files directly in the sample folder are copied; subfolders are passed
        // over.
        if (entry.is_regular_file()) fs::copy_file(entry.path(), folder / entry.path().filename());
      }
    }
    // Written after the folder is there, so a failed copy leaves no new port recorded.
    files.ReplaceFile(kBoardPortsName, BoardPortsText(boards));
    const std::string text = BoardSetupText(server.string(), board->tag, board->port);
    std::fputs(text.c_str(), out);
    return 0;
  } catch (const RuntimeFailure& failure) {
    std::fprintf(err, "quarrigan: %s\n", failure.detail.c_str());
  } catch (const fs::filesystem_error& failure) {
    std::fprintf(err, "quarrigan: %s\n", failure.what());
  }
  // Both handlers above end here, after their message.
  return 1;
}

}  // namespace quarrigan
