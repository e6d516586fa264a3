#!/usr/bin/python3
"""The real program's --trace: a visit with a DOOR32.SYS drop file, connecting to the board's
listener and speaking telnet, ended by the caller's hang-up, leaves in the trace the wall clock
at the top and a line for the drop file's fields, the connection, the telnet options and the
ending, each with its time; the same visit without --trace writes no file beyond the door's
own.

Usage: trace_program_test.py PROGRAM DATA_FOLDER
"""
import os
import re
import shutil
import socket
import subprocess
import sys

from program_support import (READ_LIMIT_SECONDS, read_until, report, sample_door_folder, stop,
                             wait_exit, write_drop_file)

DOOR32 = ["0", "0", "38400", "Trace BBS 1.0", "12", "Tess Trace", "Tessie", "50", "58", "1", "3"]
IAC, DO, WILL = b"\xff", b"\xfd", b"\xfb"
LINE = re.compile(r"^(\d+) (\d+) ms ([a-z ]+): (.*)$")


def files_in(folder):
    found = set()
    for root, folders, names in os.walk(folder):
        for name in names + folders:
            found.add(os.path.relpath(os.path.join(root, name), folder))
    return found


def visit(program, folder, extra):
    """One visit: the door connects, the caller sees the title and hangs up."""
    board = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    board.bind(("127.0.0.1", 0))
    board.listen(1)
    board.settimeout(READ_LIMIT_SECONDS)
    port = board.getsockname()[1]
    command = [program, "--connect=127.0.0.1:%d" % port, "--telnet", "--dropfile=DOOR32.SYS",
               "-T", "30"]
    child = subprocess.Popen(command + extra + ["1"], cwd=folder, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        connection, _ = board.accept()
        # What a telnet client answers to the door's greeting, and a request of its own.
        connection.sendall(IAC + DO + b"\x01" + IAC + DO + b"\x03" + IAC + WILL + b"\x1f")
        read_until(connection, b"to continue...", b"")
        connection.close()
        status = wait_exit(child, "the caller's hang-up")
        if status != 0:
            raise AssertionError("exit status %d" % status)
    finally:
        stop(child)
        board.close()


def main():
    program, data = os.path.abspath(sys.argv[1]), sys.argv[2]
    failures = []
    traced = sample_door_folder(data, "quarrigan-trace-")
    plain = sample_door_folder(data, "quarrigan-trace-")
    try:
        for folder in (traced, plain):
            write_drop_file(os.path.join(folder, "DOOR32.SYS"), DOOR32)
        before = files_in(plain)
        visit(program, traced, ["--trace=setup.trace"])
        visit(program, plain, [])

        with open(os.path.join(traced, "setup.trace"), encoding="cp437") as trace_file:
            lines = trace_file.read().splitlines()
        if not lines or not re.match(r"quarrigan trace: process \d+, started "
                                     r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC$", lines[0]):
            failures.append("no wall clock at the top: %r" % lines[:1])
        parsed = [LINE.match(line) for line in lines[1:]]
        if not all(parsed):
            failures.append("lines without a time and a topic: %r"
                            % [line for line, match in zip(lines[1:], parsed) if not match])
        parsed = [match for match in parsed if match]
        times = [int(match.group(2)) for match in parsed]
        if times != sorted(times):
            failures.append("times go back: %r" % times)
        said = ["%s: %s" % (match.group(3), match.group(4)) for match in parsed]
        for expected in [
                "drop file: DOOR32.SYS read as DOOR32.SYS",
                'drop file: name (line 6): "Tess Trace"',
                'drop file: alias (line 7): "Tessie"',
                'drop file: minutes left: "58"',
                'drop file: minutes left "30" from -T, over "58"',
                "drop file: the caller is at the board's console (local)",
                'drop file: the caller is known as "Tess Trace"; the local mark gives way to '
                "the command line's connection",
                "connection: the command line's: --connect=127.0.0.1:", "connection: filters: telnet",
                "telnet: sent WILL ECHO, WILL SUPPRESS-GO-AHEAD, DO SUPPRESS-GO-AHEAD",
                "telnet: received DO ECHO; no answer needed",
                "telnet: received WILL NAWS; answered DONT NAWS",
                "lock: Quarr.dat.lck (exclusive): taken after ",
                "carrier: ",
                'ending: reason 8, "Carrier Dropped"',
                "ending: exit status 0"]:
            if not any(line.startswith(expected) for line in said):
                failures.append("no line %r in:\n  %s" % (expected, "\n  ".join(said)))

        new_plain = files_in(plain) - before
        new_traced = files_in(traced) - before - {"setup.trace"}
        if new_plain != new_traced:
            failures.append("without --trace the files differ: %r against %r"
                            % (sorted(new_plain), sorted(new_traced)))
    except AssertionError as error:
        failures.append(str(error))
    finally:
        shutil.rmtree(traced, ignore_errors=True)
        shutil.rmtree(plain, ignore_errors=True)
    return report(failures, "the trace holds the set-up's decisions; without --trace, no file")


if __name__ == "__main__":
    sys.exit(main())
