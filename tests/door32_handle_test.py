#!/usr/bin/python3
"""A board that writes DOOR32.SYS with comm type 2 and passes no connection option: the real
program finds the caller on the socket handle the file names, answers telnet on it with
--telnet, and ends as a lost carrier when the caller hangs up.

Usage: door32_handle_test.py PROGRAM DATA_FOLDER
"""
import os
import shutil
import socket
import subprocess
import sys

from program_support import READ_LIMIT_SECONDS, read_until, sample_door_folder, write_drop_file

IAC, WILL, ECHO = 255, 251, 1


def door_folder(data, handle):
    folder = sample_door_folder(data, "quarrigan-door32-")
    os.mkdir(os.path.join(folder, "node3"))
    lines = ["2", str(handle), "38400", "Test Board 1.0", "7", "JOHN DOE", "Johnny", "10", "45",
             "1", "3"]
    write_drop_file(os.path.join(folder, "node3", "DOOR32.SYS"), lines)
    return folder


def main():
    program, data = os.path.abspath(sys.argv[1]), sys.argv[2]
    door_side, caller_side = socket.socketpair()
    folder = door_folder(data, door_side.fileno())
    child = subprocess.Popen(
        [program, "--telnet", "--dropfile=node3/DOOR32.SYS", "1"], cwd=folder,
        pass_fds=[door_side.fileno()], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.PIPE)
    door_side.close()
    failures = []
    status = None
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
        try:
            status = child.wait(timeout=READ_LIMIT_SECONDS)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()
            failures.append("the door did not end after the caller hung up")
    errors = child.stderr.read().decode(errors="replace")
    child.stderr.close()
    if status != 0:
        failures.append(f"exit status {status}: {errors}")
    with open(os.path.join(folder, "Quarr.Log"), "rb") as log:
        lines = log.read().split(b"\r\n")
    if len(lines) != 3 or not lines[0].startswith(b'"IN: JOHN DOE ') \
            or not lines[0].endswith(b' 38400 COLOR"') or not lines[1].endswith(b' Carrier Dropped"'):
        failures.append(f"activity log: {lines!r}")
    shutil.rmtree(folder, ignore_errors=True)

    for failure in failures:
        print("FAIL:", failure)
    if failures:
        return 1
    print("the caller was found on the drop file's socket handle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
