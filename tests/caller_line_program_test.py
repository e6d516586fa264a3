#!/usr/bin/python3
"""The real program on the caller's connections as boards hand them over: a TCP connection the
door makes to the board's listener, standard I/O on a pseudo-terminal (a whole game, a board
that reads late, and a hang-up of the master side), a caller who floods the line and reads
nothing, and the board's hang-up and terminate signals in local mode; what it leaves on its
standard output at the end; the character set asked of the caller's terminal.

Usage: caller_line_program_test.py PROGRAM DATA_FOLDER CASE
"""
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import termios
import threading
import time

from program_support import (READ_LIMIT_SECONDS, caller_door_folder, read_descriptor, run_case,
                             stop, wait_exit)

ANSI = re.compile(rb"\x1b\[[0-9;]*[A-Za-z]")


def door_folder(data, extra_lines=None):
    return caller_door_folder(data, "quarrigan-line-", extra_lines)


def log_lines(folder):
    try:
        with open(os.path.join(folder, "Quarr.Log"), "rb") as file:
            return [line for line in file.read().decode("cp437").split("\r\n") if line]
    except FileNotFoundError:
        return []


class Caller:
    """The caller's end of a connection: what it was sent, without colours, and its keys."""

    def __init__(self, read, write):
        self.read, self.write = read, write
        self.text = b""
        self.seen = 0
        self.ended = False

    def pump(self, deadline):
        left = deadline - time.monotonic()
        if left <= 0:
            return False
        ready, _, _ = select.select([self.read], [], [], min(left, 0.5))
        if not ready:
            return True
        try:
            data = os.read(self.read, 4096)
        except OSError:  # EIO: a pty whose other side has gone
            data = b""
        if not data:
            self.ended = True
            return False
        self.text += ANSI.sub(b"", data)
        return True

    def wait_for(self, marker):
        marker = marker.encode("cp437")
        deadline = time.monotonic() + READ_LIMIT_SECONDS
        while marker not in self.text[self.seen:]:
            if not self.pump(deadline):
                raise AssertionError("never shown %r; last: %r" % (marker, self.text[-300:]))
        self.seen = self.text.index(marker, self.seen) + len(marker)

    def type(self, keys):
        os.write(self.write, keys.encode("ascii"))

    def wait_for_end(self):
        deadline = time.monotonic() + READ_LIMIT_SECONDS
        while not self.ended:
            if time.monotonic() > deadline:
                raise AssertionError("the connection stayed open after the goodbye")
            self.pump(deadline)


def to_menu(caller):
    for _ in range(4):  # title, new player, champion, statistics
        caller.wait_for("to continue...")
        caller.type("\r")
    caller.wait_for("of your choice:")


def whole_game(caller):
    to_menu(caller)
    caller.type("1\r")
    caller.wait_for("to continue...")
    caller.type("\r")
    for _ in range(15):
        caller.wait_for("Enter Wager:==>")
        caller.type("0\r")
        caller.wait_for("What is your choice?")
        caller.type("o\r")
        caller.wait_for("try again?")
        caller.type("y\r")
    caller.wait_for("see the score's")
    caller.type("n\r")
    caller.wait_for("See you tomorrow...")
    caller.wait_for("Please Wait...")
    caller.wait_for_end()


def expect_log_end(folder, text):
    lines = log_lines(folder)
    if not lines or not lines[-1].endswith(' %s"' % text):
        raise AssertionError("the activity log does not end with %r: %r" % (text, lines))


def expect_good_end(child, what, folder=None, log_end=None):
    """The door ends after what with status 0, its activity log's last line ending so."""
    status = wait_exit(child, what)
    if status != 0:
        raise AssertionError("exit status %d" % status)
    if log_end is not None:
        expect_log_end(folder, log_end)


def connect_case(program, data):
    folder = door_folder(data)
    board = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    board.bind(("127.0.0.1", 0))
    board.listen(1)
    board.settimeout(READ_LIMIT_SECONDS)
    port = board.getsockname()[1]
    child = subprocess.Popen([program, "--connect=127.0.0.1:%d" % port, "1"], cwd=folder,
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    try:
        connection, _ = board.accept()
        caller = Caller(connection.fileno(), connection.fileno())
        whole_game(caller)
        expect_good_end(child, "the game", folder, "Game Complete")
    finally:
        stop(child)
        board.close()
        shutil.rmtree(folder, ignore_errors=True)


def start_on_pty(program, folder, *options):
    """The door as the child of a pseudo-terminal, its controlling terminal, as a board starts
    a standard I/O door."""
    master, slave = os.openpty()
    # Taken before the door starts: it may make the terminal raw before we could look.
    settings = termios.tcgetattr(slave)
    child = subprocess.Popen([program, "--stdio", *options, "1"], cwd=folder, stdin=slave,
                             stdout=slave, stderr=subprocess.DEVNULL, start_new_session=True)
    return master, slave, child, settings


class BoardPty:
    """The door on a pseudo-terminal whose slave only the door holds, as under a board, and
    its caller at the master; leaving the with block stops the door and removes its folder."""

    def __init__(self, program, data, *options):
        self.folder = door_folder(data)
        self.master, slave, self.child, _ = start_on_pty(program, self.folder, *options)
        os.close(slave)
        self.caller = Caller(self.master, self.master)

    def hang_up(self):
        """The board closes the master, as when its caller's connection is gone."""
        os.close(self.master)
        self.master = -1

    def __enter__(self):
        return self

    def __exit__(self, *_):
        stop(self.child)
        if self.master >= 0:
            os.close(self.master)
        shutil.rmtree(self.folder, ignore_errors=True)


def pty_game_case(program, data):
    folder = door_folder(data)
    master, slave, child, before = start_on_pty(program, folder)
    try:
        caller = Caller(master, master)
        whole_game_on_pty(caller)
        expect_good_end(child, "the game", folder, "Game Complete")
        if termios.tcgetattr(slave) != before:
            raise AssertionError("the board's terminal settings were not given back")
    finally:
        stop(child)
        os.close(master)
        os.close(slave)
        shutil.rmtree(folder, ignore_errors=True)


def whole_game_on_pty(caller):
    # The program's end closes only its own copy of the slave: the goodbye is the end here.
    caller.wait_for_end = lambda: None
    whole_game(caller)


def pty_goodbye_case(program, data):
    """A board that reads the pty late and stops relaying once the door has ended: the door
    waits for it, so that the whole goodbye is read while the door still runs."""
    with BoardPty(program, data) as pty:
        to_menu(pty.caller)
        pty.caller.type("4\r")  # leave at once
        time.sleep(0.3)  # the board is busy elsewhere
        if pty.child.poll() is not None:
            raise AssertionError("the door ended before the board had read its goodbye")
        pty.caller.wait_for_end()  # what the pty still holds, then its end
        goodbye = ("Closing the WILDCAT! Door and Returning to Quarrigan Sample BBS\r\n"
                   "Please Wait...\r\n\r\n").encode("cp437")
        if not pty.caller.text.endswith(goodbye):
            raise AssertionError("the goodbye did not arrive whole: %r" % pty.caller.text[-200:])
        expect_good_end(pty.child, "the goodbye")


def pty_hangup_case(program, data):
    with BoardPty(program, data) as pty:
        to_menu(pty.caller)
        pty.hang_up()
        expect_good_end(pty.child, "the master's hang-up", pty.folder, "Carrier Dropped")


def charset_case(program, data, columns):
    """--charset=auto on a pseudo-terminal that answers the probe as a UTF-8 terminal (the two
    bytes moved the cursor one column), as a code page 437 one (two columns), or not at all."""
    with BoardPty(program, data, "--charset=auto") as pty:
        answered = []

        def title_shown(raw):
            """Answers the probe once it came, as the terminal would, until the title is in."""
            if b"to continue..." in ANSI.sub(b"", raw):
                return True
            if columns and not answered and b"\x1b[6n" in raw:
                os.write(pty.master, b"\x1b[1;%dR" % (1 + columns))
                answered.append(True)
            return False

        raw = read_descriptor(pty.master, title_shown, awaited="title after the probe")
        probe = b"\r\xc3\xa9\x1b[6n\r  \r"
        if not raw.startswith(probe):
            raise AssertionError("the line does not start with the probe and its erasing: %r" % raw[:40])
        title = raw[len(probe):]
        if not any(byte > 127 for byte in title):
            raise AssertionError("the title has no character beyond ASCII to judge by")
        try:
            title.decode("utf-8")
            utf8 = True
        except UnicodeDecodeError:
            utf8 = False
        if utf8 != (columns == 1):
            raise AssertionError("the title was sent %s" % ("in UTF-8" if utf8 else "in code page 437"))
        # The answer was taken as no key: the visit goes on as the caller's keys say.
        pty.caller.text = ANSI.sub(b"", raw)
        to_menu(pty.caller)
        pty.hang_up()
        expect_good_end(pty.child, "the master's hang-up", pty.folder, "Carrier Dropped")


def memory_kb(pid, field):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise AssertionError("no %s for process %d" % (field, pid))


def flood_case(program, data):
    """A caller who sends keys as fast as the connection takes them and reads nothing: the
    door takes in only so much (the kernel's buffers hold the caller back), its memory stays
    bounded, and his hang-up still ends the visit."""
    growth_kb = 16 * 1024
    folder = door_folder(data)
    # What the program holds at its title without a flood is its own (a sanitizer's build
    # starts far bigger): only the growth past it is bounded.
    quiet, quiet_caller = socket_visit(program, folder)
    try:
        Caller(quiet_caller.fileno(), quiet_caller.fileno()).wait_for("to continue...")
        bound_kb = memory_kb(quiet.pid, "VmRSS") + growth_kb
    finally:
        quiet.kill()
        quiet.wait()
        quiet_caller.close()
    child, connection = socket_visit(program, folder)
    # A socket pair's kernel holds up to each end's send buffer of what that end sent.
    kernel_holds = 2 * connection.getsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF)
    sent = [0]

    def flood():
        keys = b"x" * 65536
        try:
            while True:
                sent[0] += connection.send(keys)
        except OSError:
            pass

    flooder = threading.Thread(target=flood, daemon=True)
    try:
        flooder.start()
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            if child.poll() is not None:
                raise AssertionError("the door ended under the flood: status %d" % child.returncode)
            if memory_kb(child.pid, "VmRSS") > bound_kb:
                raise AssertionError("the door grew past %d kB under the flood" % bound_kb)
            time.sleep(0.05)
        peak = memory_kb(child.pid, "VmHWM")
        if peak > bound_kb:
            raise AssertionError("the door's peak was %d kB, past %d kB" % (peak, bound_kb))
        # Keys the kernel holds, and keys whose echoes the kernel or the door's bound for
        # output waiting hold: the door must take in no more than that (twice, for margin).
        if sent[0] > 2 * (kernel_holds + 128 * 1024):
            raise AssertionError("the caller sent %d bytes of keys that could not be answered; the "
                          "kernel holds %d" % (sent[0], kernel_holds))
        print("peak %d kB (bound %d kB) after %d bytes of keys" % (peak, bound_kb, sent[0]))
        connection.shutdown(socket.SHUT_RDWR)  # the caller hangs up
        expect_good_end(child, "the flooding caller's hang-up", folder, "Carrier Dropped")
    finally:
        stop(child)
        connection.close()
        flooder.join(timeout=READ_LIMIT_SECONDS)
        shutil.rmtree(folder, ignore_errors=True)


def signal_case(program, data, arguments, signal_number):
    """Local mode, nothing on the caller's line: the signal alone must end the visit, saved."""
    folder = door_folder(data, {28: "LOCAL"})
    child = subprocess.Popen([program] + arguments, cwd=folder, stdin=subprocess.PIPE,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + READ_LIMIT_SECONDS
        while not any(line.startswith('"IN: ') for line in log_lines(folder)):
            if time.monotonic() > deadline or child.poll() is not None:
                raise AssertionError("the visit never started: %r" % log_lines(folder))
            time.sleep(0.05)
        time.sleep(0.2)  # into the title's wait
        sent = time.monotonic()
        child.send_signal(signal_number)
        status = wait_exit(child, "signal %d" % signal_number)
        took = time.monotonic() - sent
        if status != 0:
            raise AssertionError("exit status %d" % status)
        expect_log_end(folder, "Carrier Dropped")
        print("ended %.3f s after signal %d" % (took, signal_number))
    finally:
        stop(child)
        shutil.rmtree(folder, ignore_errors=True)


def signals_case(program, data):
    for arguments in (["--stdio", "1"], ["LOCAL"], ["1"]):
        for number in (signal.SIGHUP, signal.SIGTERM):
            signal_case(program, data, arguments, number)


def socket_visit(program, folder):
    """The door with its caller on a socket pair and its standard output a pipe, as a board
    that logs what its doors print; returns the door and the caller's end."""
    door, caller = socket.socketpair()
    child = subprocess.Popen([program, "--socket=%d" % door.fileno(), "1"], cwd=folder,
                             pass_fds=[door.fileno()], stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    door.close()
    return child, caller


def end_output_case(program, data, fails):
    """Without a terminal, the last local screen is printed after a failure and only then."""
    folder = door_folder(data)
    if fails:
        os.remove(os.path.join(folder, "Quarr.dat"))
    child, connection = socket_visit(program, folder)
    try:
        caller = Caller(connection.fileno(), connection.fileno())
        caller.wait_for("Error  53" if fails else "to continue...")
        connection.close()  # the caller hangs up
        output, _ = child.communicate(timeout=READ_LIMIT_SECONDS)
        if child.returncode != (1 if fails else 0):
            raise AssertionError("exit status %d" % child.returncode)
        screen = output.decode("utf-8")
        if fails and "Please notify SYSOP, Program failure in Quarrigan\nError  53\n" not in screen:
            raise AssertionError("the failure's screen is not on standard output: %r" % screen)
        if not fails and screen:
            raise AssertionError("a visit that ended well printed %r" % screen)
    finally:
        stop(child)
        shutil.rmtree(folder, ignore_errors=True)


CASES = {
    "connect": connect_case,
    "pty-game": pty_game_case,
    "pty-hangup": pty_hangup_case,
    "pty-goodbye": pty_goodbye_case,
    "flood": flood_case,
    "charset-utf8": lambda program, data: charset_case(program, data, 1),
    "charset-cp437": lambda program, data: charset_case(program, data, 2),
    "charset-silent": lambda program, data: charset_case(program, data, 0),
    "quiet-end": lambda program, data: end_output_case(program, data, False),
    "failure-screen": lambda program, data: end_output_case(program, data, True),
    "signals": signals_case,
}


if __name__ == "__main__":
    sys.exit(run_case(CASES))
