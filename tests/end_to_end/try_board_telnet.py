#!/usr/bin/python3
"""Whole games played through tools/try-board by the real telnet client, run on a
pseudo-terminal, with a terminal emulator reading what each caller sees.

usage: try_board_telnet.py DOOR [--board=TRY-BOARD] [--board-finds-door] [--callers=N]
                           [--hang-up-at-turn=T] [--like=BOARD] [--utf8]
                           [try-board's options...]

With --callers=2 two callers play at once on two nodes of one shared door folder, each with
the node's own drop file, their games step by step in turn. With --hang-up-at-turn=T each
caller wagers $10 a turn and hangs up at the wager prompt of turn T: the account as it then
stood must be saved, and the visit logged as a lost carrier. With --board-finds-door the board is
not told where the door is, and must start DOOR by itself. With --like=BOARD the board
hands the caller over as that board does, and the door's arguments must be those of the
README's block for it. With --utf8 the caller's terminal shows UTF-8 and answers the door's
question of which character set it shows, and the title's blocks must arrive as UTF-8.
"""

import fcntl
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

import pyte

sys.dont_write_bytecode = True  # nothing left in the source tree by the import below
import readme_blocks  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TELNET = "/usr/bin/telnet"
NAMES = ["Tess Telnet", "Nora Node"]
# Bounds on a hang, not measures of speed: a step normally takes milliseconds.
STEP_SECONDS = 20
BOARD_SECONDS = 60


class Failure(Exception):
    pass


class Caller:
    """The telnet client on a pseudo-terminal of 80x25, and the screen it draws."""

    def __init__(self, name, port, answersCursor=False):
        self.name = name
        self.screen = pyte.Screen(80, 25)
        self.stream = pyte.ByteStream(self.screen)
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execv(TELNET, [TELNET, "127.0.0.1", str(port)])
        if answersCursor:
            # The emulator's answer to a cursor position request goes back as typed.
            self.screen.write_process_input = lambda data: os.write(self.fd, data.encode("ascii"))
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.ended = False

    def Text(self):
        return "\n".join(line.rstrip() for line in self.screen.display)

    def Pump(self, deadline):
        """Reads what has arrived; False once the client has closed its terminal."""
        remaining = max(0.0, deadline - time.monotonic())
        ready, _, _ = select.select([self.fd], [], [], min(remaining, 0.5))
        if not ready:
            return True
        try:
            data = os.read(self.fd, 4096)
        except OSError:  # EIO: the client has ended and the terminal is gone
            data = b""
        if not data:
            self.ended = True
            return False
        self.stream.feed(data)
        return True

    def WaitFor(self, *texts):
        deadline = time.monotonic() + STEP_SECONDS
        while not all(text in self.Text() for text in texts):
            if time.monotonic() > deadline or not self.Pump(deadline):
                raise Failure("%s's screen never showed %r:\n%s" % (self.name, texts, self.Text()))

    def Type(self, keys):
        os.write(self.fd, keys.encode("ascii"))

    def WaitForEnd(self):
        deadline = time.monotonic() + STEP_SECONDS
        while self.Pump(deadline):
            if time.monotonic() > deadline:
                raise Failure("%s's telnet client was still connected:\n%s"
                              % (self.name, self.Text()))
        os.waitpid(self.pid, 0)

    def HangUp(self):
        """The client killed: its connection closes with no goodbye, as a dropped line."""
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        self.ended = True

    def Stop(self):
        if not self.ended:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
        os.close(self.fd)


def WholeGame(name, hangUpAtTurn):
    """A new player's day: what each screen shows, and the keys typed at it. The texts are
    those of the screen after the keys before, so that a stale screen never matches."""
    steps = [
        (("V e r s i o n", "Press [ENTER] to continue..."), "\r"),
        (("Your name was not found", "Press [ENTER]"), "\r"),
        (("Last Months Champion", "Press [ENTER]"), "\r"),
        (("Your Game Statistics", name, "Press [ENTER]"), "\r"),
        (("of your choice:",), "1\r"),
        (("Found it.", "Press [ENTER]"), "\r"),
    ]
    for turn in range(1, 16):
        if turn == hangUpAtTurn:
            return steps + [(("This is turn [ %d] out of 15" % turn, "Enter Wager:==>"), None)]
        wager = "10" if hangUpAtTurn else "0"
        # The first wager mistyped and put right with Backspace, which today's terminals send
        # as DEL.
        typed = wager[:-1] + "7\x7f" + wager[-1] if turn == 1 else wager
        steps += [
            (("This is turn [ %d] out of 15" % turn, "Enter Wager:==>"), typed + "\r"),
            (("What is your choice?",), "o\r"),
            (("Do you wish to try again?",), "y\r"),
        ]
    steps += [
        (("Game Complete...", "You end today with $100", "see the score's"), "n\r"),
        (("See you tomorrow...",), None),
    ]
    return steps


def CheckDrawnFromTop(caller):
    """The client's own lines had left the cursor further down; a screen cleared without the
    cursor sent home would start below them. The title starts on row 2, below one empty."""
    rows = [row.strip() for row in caller.screen.display]
    first = next(number for number, row in enumerate(rows, 1) if row)
    if first != 2:
        raise Failure("%s's title screen starts on row %d, not 2:\n%s"
                      % (caller.name, first, caller.Text()))


def CheckBlocksInUtf8(caller):
    """The title is drawn in code page 437's blocks; a UTF-8 terminal must get them whole."""
    text = caller.Text()
    if "\u2588" not in text or "\ufffd" in text:
        raise Failure("%s's title screen is not in UTF-8:\n%s" % (caller.name, text))


def Play(callers, hangUpAtTurn, utf8):
    """Plays every caller's game; returns each caller's account as the game left it."""
    games = [WholeGame(caller.name, hangUpAtTurn) for caller in callers]
    for step in range(len(games[0])):
        for caller, game in zip(callers, games):
            texts, keys = game[step]
            caller.WaitFor(*texts)
            if step == 0:
                CheckDrawnFromTop(caller)
                if utf8:
                    CheckBlocksInUtf8(caller)
            if keys:
                caller.Type(keys)
    accounts = []
    for caller in callers:
        if hangUpAtTurn:
            accounts.append(int(re.search(r"You have \$(\d+) available", caller.Text()).group(1)))
            caller.HangUp()
        else:
            accounts.append(100)
            caller.WaitForEnd()
    return accounts


# What a board puts in place of each of its placeholders in the README's blocks.
PLACEHOLDERS = {"%H": r"\d+", "%A": r"\S+", "%f": r"\S+", "%P": r"\S+/", "{srvPort}": r"\d+",
                "{dropFilePath}": r"\S+"}


def ReadmeArguments(board):
    """The door's arguments in the README's block for a board, as patterns."""
    readme = os.path.join(REPO, "README.md")
    if board == "synchronet" and len(readme_blocks.BlockLine(readme, board)) > 100:
        raise Failure("Synchronet's block is longer than the 100 characters it keeps")
    patterns = []
    for argument in readme_blocks.DoorArguments(readme, board):
        pattern = re.escape(argument)
        for placeholder, value in PLACEHOLDERS.items():
            pattern = pattern.replace(re.escape(placeholder), value)
        patterns.append(pattern)
    return patterns


def CheckArguments(report, board):
    expected = ReadmeArguments(board)
    for started in re.findall(r"node \d+: (/\S+ .*)", report):
        arguments = started.split()[1:]
        if len(arguments) != len(expected) or not all(
                re.fullmatch(pattern, argument) for pattern, argument in zip(expected, arguments)):
            raise Failure("the door was started with %r, not as the README's block for %s: %r"
                          % (arguments, board, expected))


def ReadLines(path):
    with open(path, "rb") as file:
        return [line for line in file.read().decode("cp437").split("\r\n") if line]


def CheckFolder(folder, names, accounts, ending, days):
    scores = ReadLines(os.path.join(folder, "Quarr.dat"))
    for name, account in zip(names, accounts):
        if not any('"%s","%s"," %d"' % (name, day, account) in scores for day in days):
            raise Failure("no record of %s with $%d in Quarr.dat: %r" % (name, account, scores))
    log = ReadLines(os.path.join(folder, "Quarr.Log"))
    arrivals = sorted(line for line in log if line.startswith('"IN: '))
    expected = sorted('"IN: ' + name for name in names)
    if len(log) != 2 * len(names) or [a[:len(e)] for a, e in zip(arrivals, expected)] != expected:
        raise Failure("the activity log is not one whole visit per caller: %r" % log)
    if sum(line.endswith(' %s"' % ending) for line in log) != len(names):
        raise Failure("not every visit ended with %s: %r" % (ending, log))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    door = os.path.abspath(sys.argv[1])
    boardProgram = os.path.join(REPO, "tools", "try-board")
    count = 1
    hangUpAtTurn = None
    like = None
    utf8 = False
    boardFindsDoor = False
    boardOptions = []
    for argument in sys.argv[2:]:
        if argument.startswith("--board="):
            boardProgram = argument[len("--board="):]
        elif argument == "--board-finds-door":
            boardFindsDoor = True
        elif argument.startswith("--callers="):
            count = int(argument[len("--callers="):])
        elif argument.startswith("--hang-up-at-turn="):
            hangUpAtTurn = int(argument[len("--hang-up-at-turn="):])
        elif argument == "--utf8":
            utf8 = True
        elif argument.startswith("--like="):
            like = argument[len("--like="):]
            boardOptions.append(argument)
        else:
            boardOptions.append(argument)
    names = NAMES[:count]
    for program in (TELNET, door, boardProgram):
        if not os.access(program, os.X_OK):
            sys.exit("missing %s (scripts/setup installs telnet)" % program)
    shared = tempfile.mkdtemp(prefix="quarrigan-nodes-") if count > 1 else None
    if shared:
        boardOptions += ["--folder=" + shared, "--nodes=%d" % count]
    board = subprocess.Popen(
        ["/usr/bin/python3", boardProgram, "--calls=%d" % count, "--port=0"]
        + ([] if boardFindsDoor else ["--door=" + door])
        + ["--name=" + name for name in names] + boardOptions,
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, text=True)
    callers = []
    output = []
    passed = False
    try:
        first = board.stdout.readline()
        output.append(first)
        match = re.search(r"listening on 127\.0\.0\.1:(\d+)", first)
        if not match:
            raise Failure("try-board did not listen: %r" % first)
        days = {time.strftime("%m-%d-%Y")}
        for name in names:
            # One at a time, so that the k-th call is the k-th name's.
            callers.append(Caller(name, int(match.group(1)), answersCursor=utf8))
            callers[-1].WaitFor("V e r s i o n")
        accounts = Play(callers, hangUpAtTurn, utf8)
        days.add(time.strftime("%m-%d-%Y"))
        rest, _ = board.communicate(timeout=BOARD_SECONDS)
        output.append(rest)
        report = "".join(output)
        if board.returncode != 0 or report.count("the door ended with status 0") != count:
            raise Failure("try-board ended with %d" % board.returncode)
        if like:
            CheckArguments(report, like)
        started = re.findall(r"node \d+: (/\S+) ", report)
        if boardFindsDoor and (not started or any(program != door for program in started)):
            raise Failure("the board started %r, not %s" % (started, door))
        folders = set(re.findall(r"node \d+: folder (\S+)", report))
        if len(folders) != 1:
            raise Failure("not one door folder: %r" % folders)
        ending = "Carrier Dropped" if hangUpAtTurn else "Game Complete"
        CheckFolder(folders.pop(), names, accounts, ending, days)
        print("%d visit(s) through try-board and telnet, ended by %s: accounts %s saved, "
              "logged" % (count, ending, accounts))
        passed = True
        return 0
    except (Failure, subprocess.TimeoutExpired) as failure:
        sys.stderr.write("FAILED: %s\n" % failure)
        return 1
    finally:
        for caller in callers:
            caller.Stop()
        if board.poll() is None:
            board.kill()
        if not board.stdout.closed:
            rest, _ = board.communicate()
            output.append(rest or "")
        report = "".join(output)
        if not passed:
            sys.stderr.write("try-board said:\n%s\n" % report)
        # Whatever the result, no door folder is left behind.
        for folder in set(re.findall(r"node \d+: folder (\S*quarrigan-try-\S+)", report)):
            shutil.rmtree(folder, ignore_errors=True)
        if shared:
            shutil.rmtree(shared, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
