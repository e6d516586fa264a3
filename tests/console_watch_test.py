#!/usr/bin/python3
"""The real door with a caller on a socket pair and the sysop watching through `--watch` in a
pseudo-terminal: both screens, the chat typed from the watcher, `--who`, and the end."""

import fcntl
import os
import pty
import re
import select
import shutil
import signal
import socket
import struct
import subprocess
import termios
import time
import unittest

import pyte

from program_support import callinfo_lines, caller_door_folder, write_drop_file

DOOR = os.environ.get("QUARRIGAN", "build/quarrigan")
SOURCE = os.environ.get("QUARRIGAN_SOURCE", ".")
# Generous: the machines are shared. Nothing is asserted about how long anything takes.
PATIENCE = 20.0

F2 = b"\x1bOQ"
F7 = b"\x1b[18~"
F10 = b"\x1b[21~"


def caller_screen(line):
    """What the caller's ANSI-BBS terminal shows of the socket's end line."""
    return Terminal(line.fileno(), "cp437", home_on_clear=True)


class Terminal:
    """A pyte screen fed from a descriptor."""

    def __init__(self, fd, encoding, rows=25, home_on_clear=False, columns=80):
        self.fd = fd
        self.encoding = encoding
        self.screen = pyte.Screen(columns, rows)
        self.stream = pyte.Stream(self.screen)
        self.raw = b""
        # An ANSI-BBS terminal homes the cursor when it clears the screen; pyte does not.
        self.home_on_clear = home_on_clear

    def pump(self, timeout=0.05):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            data = b""
        if not data:
            return False
        self.raw += data
        if self.home_on_clear:
            data = data.replace(b"\x1b[2J", b"\x1b[2J\x1b[H")
        self.stream.feed(data.decode(self.encoding, errors="replace"))
        return True

    def text(self):
        return "\n".join(line.rstrip() for line in self.screen.display)

    def rows(self, first, last):
        return [self.screen.display[row - 1].rstrip() for row in range(first, last + 1)]


def wait_for(terminals, condition, what):
    deadline = time.monotonic() + PATIENCE
    while time.monotonic() < deadline:
        if condition():
            return
        for terminal in terminals:
            terminal.pump(0.02)
    raise AssertionError("timed out waiting for " + what)


def to_menu(caller, line):
    """Title, new player, champion and statistics screens, each left with Enter."""
    for _ in range(4):
        before = caller.text()
        line.sendall(b"\r")
        wait_for([caller], lambda: caller.text() != before and "Press" in caller.text()
                 or "of your choice" in caller.text(), "the next screen")
    wait_for([caller], lambda: "of your choice" in caller.text(), "the menu prompt")


class DoorFolder:
    """A door folder made from the sample files, the door run in it with its caller on a socket
    pair, and the console programs run there; mixed into a test case."""

    def setUp(self):
        self.folder = caller_door_folder(os.path.join(SOURCE, "data"), "quarrigan-watch-")
        self.processes = []

    def tearDown(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
                process.wait()
            if process.stderr:
                process.stderr.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def start_door(self, *options, terminal=None):
        """The door with its caller on a socket pair; its own console on the pseudo-terminal
        whose slave is given, else on nothing."""
        ours, theirs = socket.socketpair()
        console = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL}
        if terminal is not None:
            console = {"stdin": terminal, "stdout": terminal}
        door = subprocess.Popen([os.path.abspath(DOOR), *options,
                                 "--socket=%d" % theirs.fileno(), "1"],
                                cwd=self.folder, pass_fds=[theirs.fileno()],
                                stderr=subprocess.PIPE, start_new_session=True, **console)
        theirs.close()
        self.processes.append(door)
        self.addCleanup(ours.close)
        return door, ours

    def start_visit(self, *options):
        """The door with its caller on a socket pair (see start_door), once the caller has its
        title screen: the door, the caller's socket and the caller's screen."""
        door, line = self.start_door(*options)
        caller = caller_screen(line)
        wait_for([caller], lambda: "Press" in caller.text(), "the title screen")
        return door, line, caller

    def write_door32(self, node, name, alias, minutes="45"):
        """A DOOR32.SYS for a caller on the socket the command line names, on that node."""
        write_drop_file(os.path.join(self.folder, "DOOR32.SYS"),
                        ["2", "-1", "38400", "Sample BBS", "7", name, alias, "10", minutes, "1",
                         str(node)])

    def start_watcher(self, rows=25, option="--watch", columns=80):
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        watcher = subprocess.Popen([os.path.abspath(DOOR), option],
                                   cwd=self.folder, stdin=slave, stdout=slave, stderr=slave,
                                   start_new_session=True)
        os.close(slave)
        self.processes.append(watcher)
        self.addCleanup(os.close, master)
        return watcher, master, Terminal(master, "utf-8", rows, columns=columns)

    def run_folder(self):
        return os.path.join(self.folder, "run")

    def socket_files(self):
        if not os.path.isdir(self.run_folder()):
            return []
        return [name for name in os.listdir(self.run_folder()) if name.endswith(".sock")]

    def wait_for_socket(self, terminal):
        # The socket is made at the visit's first wait, which may come after its first words.
        wait_for([terminal], lambda: len(self.socket_files()) == 1, "the console socket")

    def console_program(self, option):
        return subprocess.run([os.path.abspath(DOOR), option], cwd=self.folder,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=PATIENCE)

    def who(self):
        return self.console_program("--who").stdout

    def assert_no_visit(self):
        # Both programs say it alike: a failure, on standard error.
        for option in ("--who", "--watch"):
            result = self.console_program(option)
            self.assertEqual((result.returncode, result.stdout, result.stderr),
                             (1, "", "quarrigan: no visit is running in this door folder.\n"),
                             option)


class WatchTest(DoorFolder, unittest.TestCase):
    def test_watcher_sees_the_callers_screen_and_chats_then_forces_the_caller_off(self):
        door, line, caller = self.start_visit()
        to_menu(caller, line)

        listing = self.who()
        self.assertRegex(listing, r"JOHN DOE +43 +menu +\d\d:\d\d:\d\d")

        watcher, keys, sysop = self.start_watcher()
        wait_for([sysop], lambda: "of your choice" in sysop.text(), "the menu on the watcher")
        wait_for([sysop], lambda: "[F10]=Return to WILDCAT!" in sysop.text(), "the status rows")
        self.assertEqual(sysop.rows(1, 23), caller.rows(1, 23))

        os.write(keys, F7)
        wait_for([caller, sysop], lambda: "Sysop CHAT active..." in caller.text(), "the chat")
        wait_for([sysop], lambda: "Sysop, press ESC to exit." in sysop.text(), "the chat locally")
        self.assertIn("chat", self.who())
        os.write(keys, b"hello there\r")
        wait_for([caller, sysop], lambda: "hello there" in caller.text(), "the sysop's words")
        wait_for([sysop], lambda: "hello there" in sysop.text(), "the words on the watcher")

        os.write(keys, F10)
        wait_for([caller, sysop], lambda: watcher.poll() is not None, "the watcher to end")
        while sysop.pump(0.1):
            pass
        self.assertEqual(watcher.returncode, 0)
        self.assertIn(b"has ended: Forced Off By Sysop.", sysop.raw)
        # The terminal was left in its own screen with the cursor shown.
        self.assertIn(b"\x1b[?1049l", sysop.raw)
        self.assertEqual(door.wait(timeout=PATIENCE), 0)
        with open(os.path.join(self.folder, "Quarr.Log"), newline="") as log:
            self.assertIn("Forced Off By Sysop", log.read().splitlines()[-1])
        self.assertEqual(self.socket_files(), [])

    def test_detaching_during_the_record_lets_the_caller_play_on(self):
        # The door has no terminal of its own: the watcher's keys are the only ones.
        door, line, caller = self.start_visit()
        self.wait_for_socket(caller)
        watcher, keys, sysop = self.start_watcher(26)
        wait_for([sysop], lambda: "with the keys" in sysop.text(), "the watcher's note")
        os.write(keys, F2)
        wait_for([caller, sysop], lambda: "[Press any Key]" in sysop.text(), "the record")
        os.write(keys, b"\x1d")
        wait_for([sysop], lambda: watcher.poll() is not None, "the watcher to detach")
        wait_for([caller], lambda: b"\aSysop is finished.  The Quarrigan will now resume.\r"
                 in caller.raw, "the record to end")
        before = caller.text()
        line.sendall(b"\r")
        wait_for([caller], lambda: caller.text() != before and "Press" in caller.text(),
                 "the visit to go on past the title")
        line.close()
        self.assertEqual(door.wait(timeout=PATIENCE), 0)
        with open(os.path.join(self.folder, "Quarr.Log"), newline="") as log:
            self.assertIn("Carrier Dropped", log.read().splitlines()[-1])

    def test_second_watcher_watches_only_and_detaching_leaves_the_visit(self):
        door, line, caller = self.start_visit()
        self.wait_for_socket(caller)
        first, first_keys, first_screen = self.start_watcher(26)
        wait_for([first_screen], lambda: "with the keys" in first_screen.text(), "the first note")
        second, second_keys, second_screen = self.start_watcher(25)
        wait_for([second_screen], lambda: "watch only" in second_screen.rows(25, 25)[0],
                 "the second watcher's note on its bottom row")
        # Its keys go nowhere: the caller's screen does not move.
        before = caller.text()
        os.write(second_keys, F7)
        os.write(second_keys, b"\x1d")
        wait_for([second_screen], lambda: second.poll() is not None, "the second to detach")
        while second_screen.pump(0.1):
            pass
        self.assertIn(b"Detached from", second_screen.raw)
        caller.pump(0.3)
        self.assertNotIn("CHAT", caller.text())
        self.assertEqual(before, caller.text())

        os.write(first_keys, b"\x1d")
        wait_for([first_screen], lambda: first.poll() is not None, "the first to detach")
        self.assertIsNone(door.poll())
        before = caller.text()
        line.sendall(b"\r")
        wait_for([caller], lambda: caller.text() != before, "the visit to go on")
        line.close()
        self.assertEqual(door.wait(timeout=PATIENCE), 0)
        self.assertEqual(self.socket_files(), [])

    def test_small_terminal_is_told_and_no_visit_is_named(self):
        self.assert_no_visit()
        os.mkdir(self.run_folder(), 0o700)  # an empty folder is no visit either
        self.assert_no_visit()

        door, line, caller = self.start_visit()
        self.wait_for_socket(caller)
        small, keys, screen = self.start_watcher(24, columns=40)
        wait_for([screen], lambda: "leave." in screen.text(), "the size message")
        self.assertNotIn("Press", screen.text())
        # Broken between words, each line within the terminal's 40 columns.
        told = [row for row in screen.text().splitlines() if row]
        self.assertEqual(" ".join(told), "This terminal is 40x24; the visit's screen needs "
                         "80x25. Make it larger, or press Ctrl-] to leave.")
        self.assertGreater(len(told), 2)
        os.write(keys, F10)  # not sent while the visit cannot be seen
        screen.screen.resize(25, 80)
        fcntl.ioctl(keys, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.kill(small.pid, signal.SIGWINCH)
        wait_for([screen], lambda: "Press" in screen.text(), "the screen once it fits")
        os.write(keys, b"\x1d")
        wait_for([screen], lambda: small.poll() is not None, "the watcher to leave")
        line.close()
        self.assertEqual(door.wait(timeout=PATIENCE), 0)
        with open(os.path.join(self.folder, "Quarr.Log"), newline="") as log:
            self.assertIn("Carrier Dropped", log.read().splitlines()[-1])

    def test_next_visit_on_a_node_starts_despite_the_socket_of_a_killed_one(self):
        self.write_door32(2, "JOHN DOE", "Johnny")
        door, line = self.start_door("--dropfile=DOOR32.SYS")
        caller = caller_screen(line)
        wait_for([caller], lambda: self.socket_files() == ["node-2.sock"], "the socket")
        self.assertEqual(os.stat(self.run_folder()).st_mode & 0o7777, 0o700)
        self.assertEqual(os.stat(os.path.join(self.run_folder(), "node-2.sock")).st_mode & 0o7777,
                         0o600)
        self.assertRegex(self.who(), r"(?m)^2 +JOHN DOE +\d+ +title")
        door.kill()
        door.wait()
        self.assertEqual(self.socket_files(), ["node-2.sock"])
        self.assert_no_visit()

        door, line, caller = self.start_visit("--dropfile=DOOR32.SYS")
        # The killed visit's file is there all along: wait for the new visit to answer on it.
        wait_for([caller], lambda: "JOHN DOE" in self.who(), "the new visit's socket")
        watcher, keys, sysop = self.start_watcher(25, "--watch=2")
        wait_for([sysop], lambda: "Press" in sysop.text(), "the title on the watcher")
        os.write(keys, b"\x1d")
        wait_for([sysop], lambda: watcher.poll() is not None, "the watcher to detach")
        line.close()
        self.assertEqual(door.wait(timeout=PATIENCE), 0)
        self.assertEqual(self.socket_files(), [])

    def test_who_lines_up_visits_known_by_node_or_by_process(self):
        # One caller by process, with a letter above 127 in the name; one by node.
        write_drop_file(os.path.join(self.folder, "CALLINFO.BBS"),
                        callinfo_lines({1: "JOS\u00c9 DOE"}))
        self.write_door32(2, "ANN NODE", "Ann", "30")
        visits = [self.start_door(), self.start_door("--dropfile=DOOR32.SYS")]
        for _, line in visits:
            caller = caller_screen(line)
            wait_for([caller], lambda: "Press" in caller.text(), "the title screen")
        wait_for([caller], lambda: len(self.socket_files()) == 2, "both console sockets")
        header, *rows = self.who().splitlines()
        self.assertEqual(len(rows), 2, rows)
        left = header.index("LEFT")
        for row, name, minutes in zip(sorted(rows), ("2 ", "pid "), ("28", "43")):
            self.assertTrue(row.startswith(name), row)
            self.assertEqual(row[header.index("CALLER") - 1], " ", row)
            self.assertEqual(row[left:left + 4], minutes.rjust(4), (header, row))
            self.assertEqual(row[header.index("DOING"):].split()[0], "title", (header, row))
        self.assertIn("JOS\u00c9 DOE", self.who())
        # Without a node, --watch names what it can take, process numbers too.
        pid = next(door.pid for door, _ in visits if "--dropfile=DOOR32.SYS" not in door.args)
        result = self.console_program("--watch")
        self.assertEqual((result.returncode, result.stdout), (1, ""))
        self.assertEqual(result.stderr, "quarrigan: several visits are running (node 2, process "
                         "%d); name one with --watch=2 or --watch=%d.\n" % (pid, pid))

    def test_script_without_a_terminal_follows_the_visit_to_its_end(self):
        door, line, caller = self.start_visit()
        self.wait_for_socket(caller)
        follower = subprocess.Popen([os.path.abspath(DOOR), "--watch"], cwd=self.folder,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True)
        self.processes.append(follower)
        wait_for([caller], lambda: re.search(r"title +\S+ +1$", self.who(), re.M),
                 "the follower to attach")
        line.close()  # the caller hangs up
        out, _ = follower.communicate(timeout=PATIENCE)
        self.assertEqual(follower.returncode, 0)
        self.assertIn("Carrier Dropped !!!", out)  # the last screen, as the visit left it
        self.assertRegex(out, r"The visit of process \d+ has ended: Carrier Dropped.\n$")
        self.assertEqual(door.wait(timeout=PATIENCE), 0)

    def test_visit_killed_while_followed_is_named_by_its_node(self):
        self.write_door32(2, "JOHN DOE", "Johnny")
        door, line = self.start_door("--dropfile=DOOR32.SYS")
        caller = caller_screen(line)
        wait_for([caller], lambda: self.socket_files() == ["node-2.sock"], "the socket")
        follower = subprocess.Popen([os.path.abspath(DOOR), "--watch=2"], cwd=self.folder,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, text=True)
        self.processes.append(follower)
        wait_for([caller], lambda: re.search(r"title +\S+ +1$", self.who(), re.M),
                 "the follower to attach")
        door.kill()
        door.wait()
        out, err = follower.communicate(timeout=PATIENCE)
        self.assertEqual((follower.returncode, err), (1, ""))
        self.assertTrue(out.endswith("\nThe visit on node 2 went away without a word.\n"), out)

    def test_socket_is_removed_on_every_way_out_and_absent_when_turned_off(self):
        # (signal, how the door ends): the hang-up signals end the visit through its exit, the
        # others kill the program.
        for number, killed in ((signal.SIGTERM, False), (signal.SIGHUP, False),
                               (signal.SIGINT, True), (signal.SIGQUIT, True)):
            with self.subTest(signal=number.name):
                door, line = self.start_door()
                caller = caller_screen(line)
                self.wait_for_socket(caller)
                door.send_signal(number)
                status = door.wait(timeout=PATIENCE)
                self.assertEqual(status, -number if killed else 0)
                self.assertEqual(self.socket_files(), [])
                line.close()

        # With a console of its own, the terminal is given back as well.
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        door, line = self.start_door(terminal=slave)
        os.close(slave)
        self.addCleanup(os.close, master)
        local = Terminal(master, "utf-8")
        wait_for([local], lambda: "Press" in local.text(), "the title on the door's console")
        self.wait_for_socket(local)
        door.send_signal(signal.SIGINT)
        self.assertEqual(door.wait(timeout=PATIENCE), -signal.SIGINT)
        while local.pump(0.1):
            pass
        self.assertTrue(local.raw.endswith(b"\x1b[?1049l"), local.raw[-40:])
        self.assertEqual(self.socket_files(), [])
        line.close()

        door, line, caller = self.start_visit("--console=off")
        self.assertEqual(self.socket_files(), [])
        line.close()
        self.assertEqual(door.wait(timeout=PATIENCE), 0)


if __name__ == "__main__":
    unittest.main()
