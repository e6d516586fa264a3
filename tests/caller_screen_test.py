#!/usr/bin/python3
"""What a caller's terminal shows: the real program, the caller on a socket pair, the bytes
drawn by a terminal emulator (pyte) that does not home the cursor when the screen is cleared.

Usage: caller_screen_test.py PROGRAM DATA_FOLDER
"""
import os
import shutil
import socket
import subprocess
import sys

import pyte

from program_support import caller_door_folder, ended, read_until, report


def main():
    program, data = os.path.abspath(sys.argv[1]), sys.argv[2]
    folder = caller_door_folder(data, "quarrigan-caller-")
    door_side, caller_side = socket.socketpair()
    child = subprocess.Popen(
        [program, f"--socket={door_side.fileno()}", "1"], cwd=folder,
        pass_fds=[door_side.fileno()], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    door_side.close()
    failures = []
    try:
        received = read_until(caller_side, b"to continue...", b"")

        screen = pyte.Screen(80, 25)
        stream = pyte.Stream(screen)
        # The caller's terminal had text on it and its cursor far from the top left.
        stream.feed("".join(f"left over {row}\r\n" for row in range(30)))
        stream.feed("\x1b[12;40H")
        stream.feed(received.decode("cp437"))

        rows = screen.display
        block = "\u2588"
        expected = {
            0: "",
            1: " " * 22 + block * 4,
            6: "",
            7: " " * 21 + block * 6,
            13: " " * 27 + "V e r s i o n   1 . 0",
            18: "Press [ENTER] to continue...",
        }
        for row, start in expected.items():
            text = rows[row].rstrip()
            if (start == "" and text != "") or not text.startswith(start):
                failures.append(f"row {row + 1}: {text!r}, expected it to start with {start!r}")
        leftovers = [row + 1 for row, text in enumerate(rows) if "left over" in text]
        if leftovers:
            failures.append(f"text from before the clear on rows {leftovers}")
        if (screen.cursor.y, screen.cursor.x) != (18, 28):
            failures.append(f"cursor at {screen.cursor.y + 1},{screen.cursor.x + 1}, not 19,29")
    finally:
        caller_side.close()  # the caller hangs up; the door ends the visit
        if ended(child) is None:
            failures.append("the door did not end after the caller hung up")
        shutil.rmtree(folder, ignore_errors=True)
    return report(failures, "the title screen is drawn from the top left")


if __name__ == "__main__":
    sys.exit(main())
