#!/usr/bin/python3
"""What the sysop's terminal shows: the real program in local mode on a pseudo-terminal, drawn
by a terminal emulator (pyte), through resizes to a shorter terminal and back.

Usage: sysop_screen_test.py PROGRAM DATA_FOLDER
"""
import fcntl
import os
import pty
import shutil
import signal
import struct
import sys
import termios
import time

import pyte

from program_support import READ_LIMIT_SECONDS, read_descriptor, report, sample_door_folder

F10 = b"\x1b[21~"


def set_size(fd, rows, columns):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


def drawn(rows, columns, data):
    screen = pyte.Screen(columns, rows)
    pyte.ByteStream(screen).feed(data)
    return screen


def redrawn_after(fd, marker=b"\x1b[2J"):
    """What the program sends for a redraw: everything from its clear to the cursor's return."""
    def complete(received):
        at = received.rfind(marker)
        return at >= 0 and b"\x1b[?25h" in received[at:]
    received = read_descriptor(fd, complete)
    return received[received.rfind(marker):]


def main():
    program, data = os.path.abspath(sys.argv[1]), sys.argv[2]
    folder = sample_door_folder(data, "quarrigan-sysop-")

    pid, master = pty.fork()
    if pid == 0:
        os.chdir(folder)
        set_size(sys.stdin.fileno(), 25, 80)
        os.execv(program, [program, "local"])
    failures = []
    try:
        received = read_descriptor(master, lambda r: b"Return to" in r and b"to continue..." in r)
        first = drawn(25, 80, received)
        full = [line.rstrip() for line in first.display]
        if "Local" not in full[23] or not full[24].startswith(" [F2]=User Statistic's"):
            failures.append(f"status rows at 24 and 25 of 25: {full[23]!r} {full[24]!r}")
        title_row = next((i for i, line in enumerate(full) if "V e r s i o n" in line), None)
        if title_row is None:
            failures.append("no title on the screen")

        # A key typed at the prompt is drawn as that one character (the first in the prompt's
        # colour, since the last cell drawn was a status row's), and Backspace (DEL from this
        # terminal) as a step back, a blank and a step back.
        yellow = b"\x1b[0;93;40m"
        for typed, expected in ((b"a", yellow + b"a"), (b"b", b"b"), (b"\x7f", b"\b \b"),
                                (b"\x7f", b"\b \b")):
            os.write(master, typed)
            echo = read_descriptor(master, lambda r, n=len(expected): len(r) >= n)
            if echo != expected:
                failures.append(f"typing {typed!r} drew {echo!r}, not {expected!r}")

        # 80x24, the usual default: the status rows go to rows 23 and 24.
        set_size(master, 24, 80)
        short = drawn(24, 80, redrawn_after(master))
        rows = [line.rstrip() for line in short.display]
        if rows[22] != full[23] or rows[23] != full[24]:
            failures.append(f"status rows on a 24-row terminal: {rows[22]!r} {rows[23]!r}")
        if rows[:22] != full[:22]:
            failures.append("the text area of a 24-row terminal is not the game's")

        # Back to 80x25: redrawn whole, so a blank terminal shows all of it again.
        set_size(master, 25, 80)
        again = drawn(25, 80, redrawn_after(master))
        if [line.rstrip() for line in again.display] != full:
            failures.append("the screen after growing back is not the screen before")
        if (again.cursor.y, again.cursor.x) != (first.cursor.y, first.cursor.x):
            failures.append("the cursor moved in the redraw")

        os.write(master, F10)
        read_descriptor(master, lambda r: b"\x1b[?1049l" in r)
    except AssertionError as error:
        failures.append(str(error))
    finally:
        deadline = time.monotonic() + READ_LIMIT_SECONDS
        status = None
        while status is None and time.monotonic() < deadline:
            done, code = os.waitpid(pid, os.WNOHANG)
            if done:
                status = code
            else:
                time.sleep(0.05)
        if status is None:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            failures.append("the program did not end after F10")
        elif os.waitstatus_to_exitcode(status) != 0:
            failures.append(f"exit status {os.waitstatus_to_exitcode(status)}")
        os.close(master)
        shutil.rmtree(folder, ignore_errors=True)
    return report(failures, "the sysop's screen keeps its status rows through resizes")


if __name__ == "__main__":
    sys.exit(main())
