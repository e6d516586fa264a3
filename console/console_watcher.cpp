// Drawing a visit on the sysop's terminal, and listing the visits.
#include "console/console_watcher.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/console_folder.h"
#include "console/console_session.h"
#include "runtime/cp437.h"
#include "runtime/posix/descriptor_write.h"
#include "runtime/posix/posix_keyboard.h"
#include "runtime/posix/signals.h"
#include "runtime/posix/terminal_renderer.h"

namespace quarrigan {

namespace {

constexpr const char* kNoVisit = "no visit is running in this door folder";

struct TerminalSize {
  int rows = 0;
  int columns = 0;
  bool Fits() const { return rows >= Screen::kRows && columns >= Screen::kColumns; }
};

TerminalSize SizeOf(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_row, size.ws_col};
}

// Lines of at most width columns, broken between words (a word longer than a line is cut).
std::string WrapWords(const std::string& text, int width) {
  const std::size_t limit = static_cast<std::size_t>(width > 0 ? width : Screen::kColumns);
  std::string wrapped;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    std::string word = text.substr(at, end - at);
    at = end + 1;
    while (!word.empty()) {
      if (!line.empty() && line.size() + 1 + word.size() <= limit) {
        line += " " + word;
        word.clear();
      } else if (line.empty()) {
        line = word.substr(0, limit);
        word.erase(0, line.size());
      } else {
        wrapped += line + "\r\n";
        line.clear();
      }
    }
  }
  return wrapped + line + "\r\n";
}

// The sysop's own terminal: what it does not take is not worth a failure of its own.
void WriteText(int fd, const std::string& text) {
  WriteFully(fd, text, false, kDefaultWriteStallLimit, false);
}

// "node 2", or "process 77" for a visit that did not know its node.
std::string NodeWords(const std::string& label) {
  return label.rfind("pid ", 0) == 0 ? "process " + label.substr(4) : "node " + label;
}

std::string VisitWords(const std::string& label) {
  return (label.rfind("pid ", 0) == 0 ? "the visit of " : "the visit on ") + NodeWords(label);
}

// The one socket to watch, or empty with the reason in why.
std::string ChooseSocket(const ConsoleFolder& folder, const std::string& node, std::string& why) {
  if (!node.empty()) {
    for (const std::string& name : {"node-" + node + ".sock", "pid-" + node + ".sock"}) {
      if (folder.Has(name)) return name;
    }
    why = "no visit is running on node " + node + " in this door folder";
    return "";
  }
  std::vector<std::string> live;
  std::string refusals;
  for (const std::string& name : folder.SocketNames()) {
    WatcherSession probe;
    if (probe.Connect(folder.Address(name), wire::kModeAsk)) {
      live.push_back(name);
    } else if (!probe.NobodyThere()) {
      refusals += "; " + folder.Name() + "/" + name + ": " + probe.Why();
    }
  }
  if (live.size() == 1) return live.front();
  if (live.empty()) {
    why = std::string(kNoVisit) + refusals;
    return "";
  }
  // A visit known by its process is named by its process number: --watch=4711.
  std::string visits;
  std::string choices;
  for (std::size_t i = 0; i < live.size(); ++i) {
    const std::string label = ConsoleSocketLabel(live[i]);
    const std::string between = i == 0 ? "" : i + 1 == live.size() ? " or " : ", ";
    visits += (i == 0 ? "" : ", ") + NodeWords(label);
    choices += between + "--watch=" + (label.rfind("pid ", 0) == 0 ? label.substr(4) : label);
  }
  why = "several visits are running (" + visits + "); name one with " + choices;
  return "";
}

// What the watcher adds on the terminal's bottom row: below the visit's 25 rows when there is
// room, else over its last row (only for a watcher without the keys, who has no use for the
// key labels there).
std::string NoteText(const WatcherSession& session) {
  const std::string who = VisitWords(session.Node());
  if (session.HasKeys()) return "Watching " + who + " with the keys.  Ctrl-] detaches.";
  return "Watching " + who + ", watch only: another watcher has the keys.  Ctrl-] detaches.";
}

void Compose(const WatcherSession& session, int terminalRows, Screen& display) {
  const Screen& mirror = session.Mirror();
  const bool overlay = terminalRows == Screen::kRows && !session.HasKeys();
  const std::string note = NoteText(session);
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int column = 1; column <= Screen::kColumns; ++column) {
      Cell cell = mirror.At(row, column);
      if (overlay && row == Screen::kRows) {
        const std::size_t at = static_cast<std::size_t>(column - 1);
        cell = Cell{at < note.size() ? note[at] : ' ', MakeAttribute(0, 7)};
      }
      if (!(display.At(row, column) == cell)) display.PutCell(row, column, cell);
    }
  }
  display.MoveCursor(mirror.CursorRow(), mirror.CursorColumn(), mirror.CursorVisible());
}

void DrawNoteBelow(const WatcherSession& session, int terminalRows) {
  if (terminalRows <= Screen::kRows) return;
  // Saved and restored around it, so that the renderer's idea of the cursor stays true.
  WriteText(STDOUT_FILENO,
            "\x1b"
            "7\x1b[" +
                std::to_string(terminalRows) + ";1H\x1b[0;30;47m\x1b[2K" + NoteText(session) +
                "\x1b[0m\x1b"
                "8");
}

std::string EndingLine(const WatcherSession& session) {
  std::string who = VisitWords(session.Node());
  who[0] = 'T';
  if (!session.Ended()) return who + " went away without a word.\n";
  const std::string how = session.EndText().empty() ? "" : ": " + session.EndText();
  return who + " has ended" + how + ".\n";
}

// Without a terminal (a script, a benchmark): the visit is followed to its end without
// drawing or keys, and its last screen printed as text.
int FollowUnseen(WatcherSession& session) {
  bool open = true;
  while (open && !session.Ended()) {
    pollfd entry{session.Descriptor(), POLLIN, 0};
    if (poll(&entry, 1, -1) < 0 && errno != EINTR) break;
    open = session.Receive();
  }
  std::string text;
  for (int row = 1; row <= Screen::kRows; ++row) {
    text += Cp437TextToUtf8(session.Mirror().TrimmedRowText(row)) + "\n";
  }
  text += EndingLine(session);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return session.Ended() ? 0 : 1;
}

// The folder, checked as the door keeps it; false (with the reason told) when it cannot be
// trusted. A missing one is only no visit.
bool OpenFolder(ConsoleFolder& folder, const std::string& name) {
  if (folder.OpenToLook(name) || folder.Missing()) return true;
  std::fprintf(stderr, "quarrigan: %s.\n", folder.Problem().c_str());
  return false;
}

}  // namespace

int RunWho(const std::string& folderName, std::FILE* out) {
  ConsoleFolder folder;
  if (!OpenFolder(folder, folderName)) return 1;
  // A visit known by its process ("pid 4711") has a longer label than a node's: the column
  // takes the longest, so that every row lines up under the header.
  std::vector<std::pair<std::string, std::string>> rows;  // label, the rest of the row
  std::size_t labelWidth = 6;
  for (const std::string& name : folder.SocketNames()) {
    WatcherSession session;
    std::string rest;
    if (!session.Connect(folder.Address(name), wire::kModeAsk)) {
      if (session.NobodyThere()) continue;  // ended or killed
      rest = "(" + session.Why() + ")\n";
    } else if (!session.AwaitAnswer(kConsoleAnswerLimit) && session.OtherWire()) {
      rest = "(another version of quarrigan: wire " + std::to_string(session.VisitWire()) +
             ", this is " + std::to_string(wire::kWireVersion) + ")\n";
    } else if (!session.Summary()) {
      rest = "(" + (session.Why().empty() ? std::string("not answering") : session.Why()) + ")\n";
    } else {
      const VisitSummary& summary = *session.Summary();
      // Padded while still one byte a character, so that letters above 127 keep the columns.
      std::string caller = summary.caller;
      if (caller.size() < 25) caller.resize(25, ' ');
      char line[200];
      std::snprintf(line, sizeof(line), "%s %4s  %-14s %-8s  %s\n", Cp437TextToUtf8(caller).c_str(),
                    summary.minutesLeft.c_str(), summary.doing.c_str(), summary.since.c_str(),
                    summary.watchers.c_str());
      rest = line;
    }
    rows.emplace_back(ConsoleSocketLabel(name), rest);
    labelWidth = std::max(labelWidth, rows.back().first.size());
  }
  if (rows.empty()) {
    std::fprintf(stderr, "quarrigan: %s.\n", kNoVisit);
    return 1;
  }
  const auto labelled = [labelWidth](std::string label, const std::string& rest) {
    label.resize(labelWidth, ' ');
    return label + " " + rest;
  };
  char header[200];
  std::snprintf(header, sizeof(header), "%-25s %4s  %-14s %-8s  %s\n", "CALLER", "LEFT", "DOING",
                "SINCE", "WATCHERS");
  std::string text = labelled("NODE", header);
  for (const auto& [label, rest] : rows) text += labelled(label, rest);
  std::fputs(text.c_str(), out);
  return 0;
}

int RunWatch(const std::string& folderName, const std::string& node) {
  ConsoleFolder folder;
  if (!OpenFolder(folder, folderName)) return 1;
  std::string why = kNoVisit;
  const std::string name = folder.IsOpen() ? ChooseSocket(folder, node, why) : "";
  if (name.empty()) {
    std::fprintf(stderr, "quarrigan: %s.\n", why.c_str());
    return 1;
  }
  const std::string shown = folderName + "/" + name;
  WatcherSession session;
  if (!session.Connect(folder.Address(name), wire::kModeWatch)) {
    if (session.NobodyThere()) {
      std::fprintf(stderr, "quarrigan: %s: the visit has ended.\n", shown.c_str());
    } else {
      std::fprintf(stderr, "quarrigan: %s: %s.\n", shown.c_str(), session.Why().c_str());
    }
    return 1;
  }
  // A visit that took the connection but says nothing (stopped, say) is named, not waited on.
  if (!session.AwaitAnswer(kConsoleAnswerLimit)) {
    const char* advice =
        session.OtherWire() ? "; watch it with the program it was started with" : "";
    std::fprintf(stderr, "quarrigan: %s: %s%s.\n", shown.c_str(), session.Why().c_str(), advice);
    return 1;
  }
  if (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1) return FollowUnseen(session);
  auto keyboard = std::make_unique<PosixKeyboard>(STDIN_FILENO, KeyboardMode::kWhenTty);
  Screen display;
  TerminalRenderer renderer(display, STDOUT_FILENO);
  TerminalSize size;
  // Followed here rather than by the renderer, which would redraw in place: this loop starts
  // the whole screen again, or tells the size again, and the renderer started afresh has seen
  // the resize already.
  InstallResizeSignal();
  std::sig_atomic_t seenResizes = ResizeCount();
  sigset_t resizeOnly;
  sigemptyset(&resizeOnly);
  sigaddset(&resizeOnly, SIGWINCH);
  sigset_t waitMask;
  sigprocmask(SIG_BLOCK, &resizeOnly, &waitMask);
  sigdelset(&waitMask, SIGWINCH);
  const auto startOrTell = [&] {
    renderer.Finish();
    size = SizeOf(STDOUT_FILENO);
    if (size.Fits()) {
      renderer.Start();
      DrawNoteBelow(session, size.rows);
    } else {
      WriteText(STDOUT_FILENO,
                "\x1b[2J\x1b[H" + WrapWords("This terminal is " + std::to_string(size.columns) +
                                                "x" + std::to_string(size.rows) +
                                                "; the visit's screen needs 80x25. Make it "
                                                "larger, or press Ctrl-] to leave.",
                                            size.columns));
    }
  };
  startOrTell();
  // What came with the first answer is drawn before the first wait.
  Compose(session, size.rows, display);
  if (size.Fits()) renderer.Flush();

  bool open = true;
  bool detached = false;
  bool hadKeys = session.HasKeys();
  bool roleKnown = session.RoleKnown();
  while (open && !detached && !session.Ended()) {
    pollfd entries[2] = {{session.Descriptor(), POLLIN, 0}, {keyboard->Descriptor(), POLLIN, 0}};
    // A resize is taken only inside the wait, so that none falls between the look at the
    // flag and the wait; it interrupts the wait, and is seen below.
    if (ppoll(entries, keyboard->Descriptor() >= 0 ? 2 : 1, nullptr, &waitMask) < 0) {
      entries[0].revents = 0;
    }
    if (entries[0].revents != 0) open = session.Receive();
    if (session.RoleKnown() != roleKnown || session.HasKeys() != hadKeys) {
      roleKnown = session.RoleKnown();
      hadKeys = session.HasKeys();
      if (size.Fits()) DrawNoteBelow(session, size.rows);
    }
    // The keyboard reads only once told that poll() has reported it.
    if (keyboard->Descriptor() >= 0 && entries[1].revents != 0) keyboard->MarkReadable();
    for (std::string key = keyboard->ReadKey(); !key.empty(); key = keyboard->ReadKey()) {
      if (key == std::string(1, kDetachKey)) {
        detached = true;
        break;
      }
      // Not blind: while the screen cannot be shown, the visit gets no keys.
      if (size.Fits()) session.SendKey(key);
    }
    // After the keys, so that keys typed before a resize are judged by the size they met.
    if (ResizeCount() != seenResizes) {
      seenResizes = ResizeCount();
      startOrTell();
    }
    Compose(session, size.rows, display);
    if (size.Fits()) renderer.Flush();
  }

  renderer.Finish();
  keyboard.reset();  // the terminal's own settings back before the last words
  sigprocmask(SIG_UNBLOCK, &resizeOnly, nullptr);
  if (detached) {
    std::printf("Detached from %s; it goes on.\n", VisitWords(session.Node()).c_str());
    return 0;
  }
  std::fputs(EndingLine(session).c_str(), stdout);
  return session.Ended() ? 0 : 1;
}

}  // namespace quarrigan
