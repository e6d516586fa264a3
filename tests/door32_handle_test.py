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
import tempfile
import time

# Every wait on the program is bounded, so that a fault fails the test instead of hanging it.
READ_LIMIT_SECONDS = 20
IAC, WILL, ECHO = 255, 251, 1


def door_folder(data, handle):
    folder = tempfile.mkdtemp(prefix="quarrigan-door32-")
    for name in os.listdir(data):
        if os.path.isfile(os.path.join(data, name)):
            shutil.copy(os.path.join(data, name), folder)
    os.mkdir(os.path.join(folder, "node3"))
    lines = ["2", str(handle), "38400", "Test Board 1.0", "7", "JOHN DOE", "Johnny", "10", "45",
             "1", "3"]
    with open(os.path.join(folder, "node3", "DOOR32.SYS"), "w", newline="") as dropFile:
        dropFile.write("".join(line + "\r\n" for line in lines))
    return folder


def read_until(sock, marker, received):
    deadline = time.monotonic() + READ_LIMIT_SECONDS
    while marker not in received:
        left = deadline - time.monotonic()
        if left <= 0:
            raise AssertionError(f"no {marker!r} within {READ_LIMIT_SECONDS} s: {received[-200:]!r}")
        sock.settimeout(left)
        chunk = sock.recv(4096)
        if not chunk:
            raise AssertionError(f"connection closed before {marker!r}: {received[-200:]!r}")
        received += chunk
    return received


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
