#!/usr/bin/python3
"""The real program's command line as boards and sysops write it.

switches: the help switches print the usage; a word starting with - or / that the door does
not know is refused with exit status 2 and the usage, before any device is opened. COM1 is a
FIFO whose reading end the test holds: once a writer has opened it and gone, the reading end
reports a hang-up, so the test sees whether the door opened it. A caller's command line of
switches alone shows that the check sees an open.
dev-zero: /dev/zero as the drop file fails at the read's bound, naming the file, in bounded
time.

Usage: command_line_program_test.py PROGRAM DATA_FOLDER CASE
"""
import os
import select
import shutil
import sys

from program_support import run, run_case, sample_door_folder, write_drop_file

USAGE_LINE = b"-D, -DROPFILE PATH"


def was_opened(fifo_reader):
    """Whether a writer opened the FIFO since the reader did (and has closed it since)."""
    poller = select.poll()
    poller.register(fifo_reader, select.POLLIN)
    return any(events & select.POLLHUP for _, events in poller.poll(0))


def switches_case(program, data):
    failures = []
    folder = sample_door_folder(data, "quarrigan-switches-")
    lines = [""] * 35
    lines[0], lines[4], lines[5], lines[28] = "JOHN DOE", "45", "COLOR", "COM1"
    # Where Quarr.Cfg looks, so that a word taken for a caller's would open COM1.
    write_drop_file(os.path.join(folder, "CALLINFO.BBS"), lines)
    fifo = os.path.join(folder, "com1")
    os.mkfifo(fifo)
    com1 = "--com1=" + fifo

    for words in (["-H"], ["-?"], ["/help"], ["-h", "1"]):
        result = run(program, folder, com1, *words)
        if result.returncode != 0 or USAGE_LINE not in result.stdout:
            failures.append(f"{words}: status {result.returncode}, {result.stdout[:80]!r}")

    for words in (["-X", "1"], ["/B", "38400", "1"], ["-N2", "1"], ["/bbs/node2", "1"],
                  ["-D"], ["-N", "two", "1"], ["-dropfile", "CALLINFO.BBS", "-Q"]):
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        try:
            result = run(program, folder, com1, *words)
            if result.returncode != 2 or USAGE_LINE not in result.stderr \
                    or not result.stderr.startswith(b"quarrigan: "):
                failures.append(f"{words}: status {result.returncode}, {result.stderr[:80]!r}")
            if was_opened(reader):
                failures.append(f"{words}: COM1 was opened")
        finally:
            os.close(reader)

    # Switches alone are a caller's command line: the drop file names COM1, which the door
    # opens (and refuses, a FIFO being no serial device).
    reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    try:
        result = run(program, folder, com1, "-D", "CALLINFO.BBS", "/N", "2")
        if result.returncode != 1:
            failures.append(f"a caller on a FIFO: status {result.returncode}, {result.stderr!r}")
        if not was_opened(reader):
            failures.append("a caller's visit did not open COM1: the check sees nothing")
    finally:
        os.close(reader)
    if os.path.exists(os.path.join(folder, "run")) and os.listdir(os.path.join(folder, "run")):
        failures.append(f"left in run/: {os.listdir(os.path.join(folder, 'run'))}")
    shutil.rmtree(folder, ignore_errors=True)
    return failures, "switches understood, unknown words refused without opening COM1"


def dev_zero_case(program, data):
    failures = []
    folder = sample_door_folder(data, "quarrigan-dev-zero-")
    for words in (["--dropfile=/dev/zero", "1"], ["-D", "/dev/zero"]):
        result = run(program, folder, "--console=off", *words)
        detail = b"/dev/zero: read: larger than 64 KB"
        if result.returncode != 1 or detail not in result.stderr:
            failures.append(f"{words}: status {result.returncode}, {result.stderr!r}")
    with open(os.path.join(folder, "Quarr.Err"), "rb") as errors:
        logged = errors.read().split(b"\r\n")
    if len([line for line in logged if line.startswith(b"Quarrigan ERROR 75 on ")]) != 2:
        failures.append(f"error log: {logged!r}")
    shutil.rmtree(folder, ignore_errors=True)
    return failures, "/dev/zero as the drop file failed at the bound, named"


if __name__ == "__main__":
    sys.exit(run_case({"switches": switches_case, "dev-zero": dev_zero_case}))
