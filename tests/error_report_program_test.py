#!/usr/bin/python3
"""The real program's reports to the sysop: standard error left alone when it is the caller's
line (the caller's socket given as standard error too, a pseudo-terminal as the serial port) or
the caller is on standard I/O, with the error log's entry holding the detail; and a crash
killed in from outside (SIGSEGV, SIGABRT) leaving its entry in the error log.

Usage: error_report_program_test.py PROGRAM DATA_FOLDER CASE
"""
import os
import re
import resource
import shutil
import signal
import socket
import subprocess
import sys
import time

from program_support import (READ_LIMIT_SECONDS, caller_door_folder, read_to_end, read_until,
                             run_case, stop, wait_exit)

CLASSIC = rb"Quarrigan ERROR %d on \d\d-\d\d-\d{4} at \d\d:\d\d:\d\d\r\n"
MISSING_SCORES = re.compile(CLASSIC % 53 + rb"  Quarr\.dat: open: No such file or directory\r\n")


def door_folder(data, remove_scores):
    folder = caller_door_folder(data, "quarrigan-report-")
    if remove_scores:
        os.remove(os.path.join(folder, "Quarr.dat"))
    return folder


def error_log(folder):
    try:
        with open(os.path.join(folder, "Quarr.Err"), "rb") as log:
            return log.read()
    except FileNotFoundError:
        return b""


def expect_failure_told_only_in_the_log(folder, status, received, stderr=b""):
    if status != 1:
        raise AssertionError("exit status %r, not 1" % status)
    if b"File not found" not in received:
        raise AssertionError("the caller was not told: %r" % received[-300:])
    if b"quarrigan:" in received or stderr:
        raise AssertionError("standard error reached the caller: %r %r" % (received[-300:], stderr))
    if not MISSING_SCORES.fullmatch(error_log(folder)):
        raise AssertionError("Quarr.Err holds %r" % error_log(folder))


def socket_as_stderr_case(program, data):
    folder = door_folder(data, remove_scores=True)
    door_side, caller = socket.socketpair()
    child = subprocess.Popen([program, f"--socket={door_side.fileno()}", "1"], cwd=folder,
                             pass_fds=[door_side.fileno()], stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=door_side)
    door_side.close()
    try:
        received = read_to_end(caller)
        expect_failure_told_only_in_the_log(folder, wait_exit(child, "its failure"), received)
    finally:
        caller.close()
        shutil.rmtree(folder, ignore_errors=True)


def stdio_case(program, data):
    folder = door_folder(data, remove_scores=True)
    door_side, caller = socket.socketpair()
    child = subprocess.Popen([program, "--stdio", "1"], cwd=folder, stdin=door_side,
                             stdout=door_side, stderr=subprocess.PIPE)
    door_side.close()
    try:
        received = read_to_end(caller)
        status = wait_exit(child, "its failure")
        expect_failure_told_only_in_the_log(folder, status, received, child.stderr.read())
    finally:
        child.stderr.close()
        caller.close()
        shutil.rmtree(folder, ignore_errors=True)


def pty_port_case(program, data):
    """A pseudo-terminal as the serial port, and standard error on that same terminal."""
    folder = door_folder(data, remove_scores=True)
    master, slave = os.openpty()
    child = subprocess.Popen([program, "--com1=" + os.ttyname(slave), "1"], cwd=folder,
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=slave,
                             start_new_session=True)
    os.close(slave)
    try:
        received = read_to_end(master)
        expect_failure_told_only_in_the_log(folder, wait_exit(child, "its failure"), received)
    finally:
        stop(child)
        os.close(master)
        shutil.rmtree(folder, ignore_errors=True)


def no_core_dump():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def crash_case(program, data):
    for number, name in ((signal.SIGSEGV, "SIGSEGV"), (signal.SIGABRT, "SIGABRT")):
        folder = door_folder(data, remove_scores=False)
        door_side, caller = socket.socketpair()
        child = subprocess.Popen([program, f"--socket={door_side.fileno()}", "1"], cwd=folder,
                                 pass_fds=[door_side.fileno()], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                 preexec_fn=no_core_dump)
        door_side.close()
        try:
            read_until(caller, b"to continue...", b"")
            run = os.path.join(folder, "run")
            deadline = time.monotonic() + READ_LIMIT_SECONDS
            while not (os.path.isdir(run) and os.listdir(run)):
                if time.monotonic() > deadline:
                    raise AssertionError("no console socket in run/")
                time.sleep(0.02)
            child.send_signal(number)
            status = wait_exit(child, name)
            if status != -number:
                raise AssertionError("%s: the door ended with %r, not by its signal" % (name, status))
            entry = re.compile(CLASSIC % 75 + rb"  fatal signal %d \(%s\) while title\r\n"
                               % (number, name.encode()))
            if not entry.fullmatch(error_log(folder)):
                raise AssertionError("%s: Quarr.Err holds %r" % (name, error_log(folder)))
            if os.listdir(run):
                raise AssertionError("%s: the console socket was left: %r" % (name, os.listdir(run)))
            print("%s logged" % name)
        finally:
            stop(child)
            caller.close()
            shutil.rmtree(folder, ignore_errors=True)


CASES = {"socket-as-stderr": socket_as_stderr_case, "stdio": stdio_case,
         "pty-port": pty_port_case, "crash": crash_case}


if __name__ == "__main__":
    sys.exit(run_case(CASES))
