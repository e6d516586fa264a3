#!/usr/bin/python3
"""A whole game played through tools/try-board by the real telnet client, run on a
pseudo-terminal, with a terminal emulator reading what the caller sees.

usage: try_board_telnet.py DOOR [--board=TRY-BOARD] [try-board's options...]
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
import termios
import time

import pyte

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TELNET = "/usr/bin/telnet"
NAME = "Tess Telnet"
# Bounds on a hang, not measures of speed: a step normally takes milliseconds.
STEP_SECONDS = 20
BOARD_SECONDS = 60


class Failure(Exception):
    pass


class Caller:
    """The telnet client on a pseudo-terminal of 80x25, and the screen it draws."""

    def __init__(self, port):
        self.screen = pyte.Screen(80, 25)
        self.stream = pyte.ByteStream(self.screen)
        self.received = b""
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execv(TELNET, [TELNET, "127.0.0.1", str(port)])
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
        self.received += data
        self.stream.feed(data)
        return True

    def WaitFor(self, *texts):
        deadline = time.monotonic() + STEP_SECONDS
        while not all(text in self.Text() for text in texts):
            if time.monotonic() > deadline or not self.Pump(deadline):
                raise Failure("the caller's screen never showed %r:\n%s" % (texts, self.Text()))

    def Type(self, keys):
        os.write(self.fd, keys.encode("ascii"))

    def WaitForEnd(self):
        deadline = time.monotonic() + STEP_SECONDS
        while self.Pump(deadline):
            if time.monotonic() > deadline:
                raise Failure("the telnet client was still connected:\n%s" % self.Text())
        _, status = os.waitpid(self.pid, 0)
        return status

    def Stop(self):
        if not self.ended:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
        os.close(self.fd)


def PlayWholeGame(caller):
    caller.WaitFor("V e r s i o n", "Press [ENTER] to continue...")
    caller.Type("\r")
    caller.WaitFor("Your name was not found", "Press [ENTER]")
    caller.Type("\r")
    caller.WaitFor("Last Months Champion", "Press [ENTER]")
    caller.Type("\r")
    caller.WaitFor("Your Game Statistics", NAME, "Press [ENTER]")
    caller.Type("\r")
    caller.WaitFor("of your choice:")
    caller.Type("1\r")
    caller.WaitFor("Found it.", "Press [ENTER]")
    caller.Type("\r")
    for turn in range(1, 16):
        caller.WaitFor("This is turn [ %d] out of 15" % turn, "Enter Wager:==>")
        caller.Type("0\r")
        caller.WaitFor("What is your choice?")
        caller.Type("o\r")
        caller.WaitFor("Do you wish to try again?")
        caller.Type("y\r")
    caller.WaitFor("Game Complete...", "You end today with $100", "see the score's")
    caller.Type("n\r")
    caller.WaitFor("See you tomorrow...")
    caller.WaitForEnd()


def ReadLines(path):
    with open(path, "rb") as file:
        return file.read().decode("cp437").split("\r\n")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    door = os.path.abspath(sys.argv[1])
    boardProgram = os.path.join(REPO, "tools", "try-board")
    boardOptions = []
    for argument in sys.argv[2:]:
        if argument.startswith("--board="):
            boardProgram = argument[len("--board="):]
        else:
            boardOptions.append(argument)
    for program in (TELNET, door, boardProgram):
        if not os.access(program, os.X_OK):
            sys.exit("missing %s (scripts/setup installs telnet)" % program)
    board = subprocess.Popen(
        ["/usr/bin/python3", boardProgram, "--once", "--port=0", "--door=" + door,
         "--name=" + NAME] + boardOptions,
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, text=True)
    caller = None
    output = []
    try:
        first = board.stdout.readline()
        output.append(first)
        match = re.search(r"listening on 127\.0\.0\.1:(\d+)", first)
        if not match:
            raise Failure("try-board did not listen: %r" % first)
        days = {time.strftime("%m-%d-%Y")}
        caller = Caller(int(match.group(1)))
        PlayWholeGame(caller)
        days.add(time.strftime("%m-%d-%Y"))
        rest, _ = board.communicate(timeout=BOARD_SECONDS)
        output.append(rest)
        report = "".join(output)
        output = [report]
        if board.returncode != 0:
            raise Failure("try-board ended with %d:\n%s" % (board.returncode, report))
        match = re.search(r"node 1: folder (\S+)", report)
        if not match:
            raise Failure("try-board named no folder:\n" + report)
        folder = match.group(1)
        if "the door ended with status 0" not in report:
            raise Failure("the door did not end with status 0:\n" + report)
        scores = ReadLines(os.path.join(folder, "Quarr.dat"))
        if not any('"%s","%s"," 100"' % (NAME, day) in scores for day in days):
            raise Failure("no saved record for %s in Quarr.dat: %r" % (NAME, scores))
        log = [line for line in ReadLines(os.path.join(folder, "Quarr.Log")) if line]
        if len(log) != 2 or not log[0].startswith('"IN: ' + NAME) or \
                not log[1].endswith(' Game Complete"'):
            raise Failure("the activity log is not one whole visit: %r" % log)
        print("a whole game through try-board and telnet: saved, logged, goodbye seen")
    except (Failure, subprocess.TimeoutExpired) as failure:
        sys.stderr.write("FAILED: %s\n" % failure)
        if caller:
            sys.stderr.write("caller's last screen:\n%s\n" % caller.Text())
        return 1
    finally:
        if caller:
            caller.Stop()
        if board.poll() is None:
            board.kill()
        rest, _ = board.communicate()
        output.append(rest or "")
        # The board's fresh copy of the sample folder goes, whether the game passed or not.
        match = re.search(r"node 1: folder (\S*quarrigan-try-\S+)", "".join(output))
        if match:
            shutil.rmtree(match.group(1), ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
