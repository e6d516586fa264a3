#!/usr/bin/python3
"""DOOR32.SYS boards, with the real program.

handle: a board that writes comm type 2 and passes no connection option: the program finds
the caller on the socket handle the file names, answers telnet on it with --telnet, and ends
as a lost carrier when the caller hangs up.
stdio-zero, socket-zero: boards that run the door on standard I/O (or hand it a socket) and
still write comm type 0 ("local"), one of them with line 9 in seconds: the connection on the
command line is the caller's, who plays to the menu and leaves.

Usage: door32_handle_test.py PROGRAM DATA_FOLDER [CASE]
"""
import os
import re
import shutil
import socket
import subprocess
import sys

from program_support import (ended, read_until, run, run_case, sample_door_folder,
                             write_drop_file)

IAC, WILL, ECHO = 255, 251, 1


def door_folder(data, lines):
    folder = sample_door_folder(data, "quarrigan-door32-")
    os.mkdir(os.path.join(folder, "node3"))
    write_drop_file(os.path.join(folder, "node3", "DOOR32.SYS"), lines)
    return folder


def wait_child(child, failures):
    status = ended(child)
    if status is None:
        failures.append("the door did not end")
    return status


def log_lines(folder):
    with open(os.path.join(folder, "Quarr.Log"), "rb") as log:
        return log.read().split(b"\r\n")


def handle_case(program, data):
    door_side, caller_side = socket.socketpair()
    lines = ["2", str(door_side.fileno()), "38400", "Test Board 1.0", "7", "JOHN DOE", "Johnny",
             "10", "45", "1", "3"]
    folder = door_folder(data, lines)
    child = subprocess.Popen(
        [program, "--telnet", "--dropfile=node3/DOOR32.SYS", "1"], cwd=folder,
        pass_fds=[door_side.fileno()], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.PIPE)
    door_side.close()
    failures = []
    try:
        received = read_until(caller_side, b"to continue...", b"")
        if bytes([IAC, WILL, ECHO]) not in received[:16]:
            failures.append(f"no telnet negotiation first: {received[:16]!r}")
        if b"V e r s i o n   1 . 0" not in received:
            failures.append("no title screen")
    except AssertionError as error:
        failures.append(str(error))
    finally:
        caller_side.close()  # the caller hangs up; the door ends the visit
        status = wait_child(child, failures)
    errors = child.stderr.read().decode(errors="replace")
    child.stderr.close()
    if status != 0:
        failures.append(f"exit status {status}: {errors}")
    lines = log_lines(folder)
    if len(lines) != 3 or not lines[0].startswith(b'"IN: JOHN DOE ') \
            or not lines[0].endswith(b' 38400 COLOR"') or not lines[1].endswith(b' Carrier Dropped"'):
        failures.append(f"activity log: {lines!r}")
    shutil.rmtree(folder, ignore_errors=True)
    return failures, "the caller was found on the drop file's socket handle"


def comm_type_zero_case(program, data, on_stdio):
    door_side, caller_side = socket.socketpair()
    if on_stdio:
        # Comm type 0 and handle 0, as a board writes it for a door on standard I/O.
        lines = ["0", "0", "38400", "Stdio BBS 3.19", "12", "DAN FOUR", "Danny", "50", "58", "1",
                 "3"]
        arguments = ["--stdio", "--dropfile=node3/DOOR32.SYS", "1"]
        streams = {"stdin": door_side.fileno(), "stdout": door_side.fileno()}
        name = b"DAN FOUR"
    else:
        # Comm type 0, and the minutes left written as seconds: 3480 for 58 minutes.
        lines = ["0", "0", "38400", "Seconds BBS 5.7", "3", "EVE FIVE", "Evie", "30", "3480", "1",
                 "3"]
        arguments = ["--socket=%d" % door_side.fileno(), "--dropfile=node3/DOOR32.SYS", "1"]
        streams = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL}
        name = b"EVE FIVE"
    folder = door_folder(data, lines)
    child = subprocess.Popen([program, *arguments], cwd=folder, pass_fds=[door_side.fileno()],
                             stderr=subprocess.PIPE, **streams)
    door_side.close()
    failures = []
    try:
        # Title, new player, champion and statistics screens, then the menu.
        received = b""
        for _ in range(4):
            received = read_until(caller_side, b"to continue...", received)
            caller_side.sendall(b"\r")
            received = received.replace(b"to continue...", b"", 1)
        received = read_until(caller_side, b"Main Menu", received)
        received = read_until(caller_side, b"choice: ", received)
        who = run(program, folder, "--who")
        # 58 minutes, or 3480 seconds, less the door's two.
        if not re.search(rb"^3 +" + name + rb" +56 ", who.stdout, re.MULTILINE):
            failures.append(f"--who: {who.stdout!r} {who.stderr!r}")
        caller_side.sendall(b"4\r")
        read_until(caller_side, b"Returning to", received)
    except (AssertionError, OSError) as error:  # OSError: a read that timed out
        failures.append(str(error))
    finally:
        status = wait_child(child, failures)
        caller_side.close()
    errors = child.stderr.read().decode(errors="replace")
    child.stderr.close()
    if status != 0:
        failures.append(f"exit status {status}: {errors}")
    lines = log_lines(folder)
    if len(lines) != 3 or not lines[0].startswith(b'"IN: ' + name + b' ') \
            or not lines[0].endswith(b' 38400 COLOR"') \
            or not lines[1].endswith(b' Quit Before Playing"'):
        failures.append(f"activity log: {lines!r}")
    shutil.rmtree(folder, ignore_errors=True)
    return failures, "a comm type 0 under a command-line connection played with the caller"


CASES = {"handle": handle_case,
         "stdio-zero": lambda program, data: comm_type_zero_case(program, data, True),
         "socket-zero": lambda program, data: comm_type_zero_case(program, data, False)}


if __name__ == "__main__":
    sys.exit(run_case(CASES, default="handle"))
