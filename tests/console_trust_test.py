#!/usr/bin/python3
"""The console programs against visits that do not answer and sockets they must not trust: the
real door and `--who` / `--watch`, each console program's run bounded so that a hang fails."""

import os
import re
import signal
import socket
import subprocess
import unittest

from console_watch_test import DOOR, PATIENCE, DoorFolder, caller_screen, to_menu, wait_for

# A console program gives a visit two seconds to answer; this is the most one may take.
CONSOLE_LIMIT = 3.0
NOBODY = 65534


def frame(kind, payload):
    return kind + len(payload).to_bytes(2, "big") + payload


# A visit's first answer to a watcher: its wire's version, then "you have the keys on node 1".
WIRE = 2
ROLE = frame(b"R", b"k1")
ANSWER = frame(b"V", bytes([WIRE])) + ROLE


class TrustTest(DoorFolder, unittest.TestCase):
    def console(self, *options):
        return subprocess.run([os.path.abspath(DOOR), *options], cwd=self.folder,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=CONSOLE_LIMIT)

    def test_stopped_visit_is_named_not_waited_for_and_its_node_still_plays(self):
        self.write_door32(2, "JOHN DOE", "JOHN")
        door, line, caller = self.start_visit("--dropfile=DOOR32.SYS")
        wait_for([caller], lambda: "JOHN DOE" in self.who(), "the visit in the listing")

        os.kill(door.pid, signal.SIGSTOP)
        self.addCleanup(lambda: door.poll() is None and os.kill(door.pid, signal.SIGCONT))
        # More calls than its queue holds: the first are taken in and not answered, the rest
        # find the queue full. Every one comes back.
        for _ in range(12):
            listing = self.console("--who")
            self.assertEqual(listing.returncode, 0)
            self.assertRegex(listing.stdout, r"(?m)^2 +\(not answering\)$")
        watcher = self.console("--watch=2")
        self.assertEqual(watcher.returncode, 1)
        self.assertIn("run/node-2.sock: not answering", watcher.stderr)

        # A new visit on that node plays, without a console of its own.
        self.write_door32(2, "ANN OTHER", "ANN")
        second, second_line, other = self.start_visit("--dropfile=DOOR32.SYS")
        to_menu(other, second_line)
        second_line.close()
        self.assertEqual(second.wait(timeout=PATIENCE), 0)
        self.assertIn("another visit is running on this node", second.stderr.read().decode())

        os.kill(door.pid, signal.SIGCONT)
        wait_for([caller], lambda: "JOHN DOE" in self.who(), "the first visit to answer again")
        line.close()
        self.assertEqual(door.wait(timeout=PATIENCE), 0)

    def plant_listener(self, path, uid=None, answer=ANSWER, then_close=False):
        """A process listening at path that answers like a visit (or with the answer given,
        closing the connection after it when told) and reports every byte it is sent on a pipe;
        as another user when uid is given. Returns the pipe."""
        planted = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        planted.bind(path)
        reader, writer = os.pipe()
        pid = os.fork()
        if pid == 0:
            try:
                os.close(reader)
                if uid is not None:
                    os.setgid(uid)
                    os.setuid(uid)
                planted.listen(4)
                os.write(writer, b"L")  # listening from now on
                while True:
                    connection, _ = planted.accept()
                    connection.settimeout(1.0)
                    try:
                        connection.sendall(answer)
                        while not then_close and (data := connection.recv(4096)):
                            os.write(writer, data)
                    except OSError:
                        pass
                    connection.close()
            finally:
                os._exit(0)
        planted.close()
        os.close(writer)
        self.assertEqual(os.read(reader, 1), b"L")

        def stop():
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            os.close(reader)
        self.addCleanup(stop)
        return reader

    @staticmethod
    def received(reader):
        os.set_blocking(reader, False)
        try:
            return os.read(reader, 65536)
        except BlockingIOError:
            return b""

    def test_socket_planted_where_others_could_is_refused_and_sent_nothing(self):
        run = self.run_folder()
        elsewhere = os.path.join(self.folder, "elsewhere")
        cases = [("run/ a link to a folder of this user", "run: a symbolic link, not a folder"),
                 ("run/ open to others", "run: mode 0755, not 0700")]
        for what, why in cases:
            with self.subTest(what):
                for folder in (run, elsewhere):
                    if os.path.islink(folder):
                        os.unlink(folder)
                    elif os.path.isdir(folder):
                        for name in os.listdir(folder):
                            os.unlink(os.path.join(folder, name))
                        os.rmdir(folder)
                if "link" in what:
                    os.mkdir(elsewhere, 0o700)
                    os.symlink("elsewhere", run)
                else:
                    os.mkdir(run, 0o700)
                    os.chmod(run, 0o755)
                reader = self.plant_listener(os.path.join(run, "node-1.sock"))
                for option in ("--watch", "--watch=1", "--who"):
                    result = self.console(option)
                    self.assertEqual(result.returncode, 1, option)
                    self.assertIn(why, result.stderr, option)
                    self.assertNotIn("Watching", result.stdout + result.stderr, option)
                self.assertEqual(self.received(reader), b"")

    def test_listener_of_another_user_is_refused_and_sent_nothing(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to listen as another user")
        os.mkdir(self.run_folder(), 0o700)
        reader = self.plant_listener(os.path.join(self.run_folder(), "node-1.sock"), NOBODY)
        why = "refused: its listener is user id %d" % NOBODY
        for option in ("--watch", "--watch=1"):
            result = self.console(option)
            self.assertEqual(result.returncode, 1, option)
            self.assertIn(why, result.stderr, option)
            self.assertNotIn("Watching", result.stdout + result.stderr, option)
        listing = self.console("--who")
        self.assertEqual(listing.returncode, 0)
        self.assertRegex(listing.stdout, r"(?m)^1 +\(" + why + r", not this user \(id 0\) or "
                         r"root\)$")
        # Connected, and then not even greeted: no key of the sysop's could have reached it.
        self.assertEqual(self.received(reader), b"")

    def test_visit_of_another_version_or_that_refuses_is_named_with_the_reason(self):
        os.mkdir(self.run_folder(), 0o700)
        other = "another version of quarrigan: wire %d, this is " + str(WIRE)
        watch_other = ("that visit runs another version of quarrigan (wire %d, this is " +
                       str(WIRE) + "); watch it with the program it was started with")
        cases = [
            ("a visit of the first wire, which says no version", ROLE, False,
             other % 1, watch_other % 1),
            ("a visit of a later wire", frame(b"V", bytes([WIRE + 1])) + ROLE, False,
             other % (WIRE + 1), watch_other % (WIRE + 1)),
            ("a visit that refuses", frame(b"V", bytes([WIRE])) + frame(b"N", b"too busy"), True,
             "refused: too busy", "refused: too busy"),
            ("a visit that closes at once", b"", True,
             "closed the connection without an answer", "closed the connection without an answer"),
        ]
        for what, answer, then_close, listed, told in cases:
            with self.subTest(what):
                path = os.path.join(self.run_folder(), "node-1.sock")
                if os.path.exists(path):
                    os.unlink(path)
                self.plant_listener(path, answer=answer, then_close=then_close)
                listing = self.console("--who")
                self.assertEqual(listing.returncode, 0)
                self.assertRegex(listing.stdout, r"(?m)^1 +\(" + re.escape(listed) + r"\)$")
                for option in ("--watch", "--watch=1"):
                    result = self.console(option)
                    self.assertEqual(result.returncode, 1, option)
                    self.assertEqual(result.stdout, "", option)
                    self.assertEqual(result.stderr, "quarrigan: run/node-1.sock: " + told + ".\n",
                                     option)

    def test_socket_goes_from_the_folder_it_was_made_in_when_that_was_moved(self):
        door, line = self.start_door()
        caller = caller_screen(line)
        self.wait_for_socket(caller)
        name = self.socket_files()[0]
        moved = os.path.join(self.folder, "moved")
        os.rename(self.run_folder(), moved)
        os.mkdir(self.run_folder(), 0o700)
        # A file of the same name at the folder's old name is not the visit's to remove.
        open(os.path.join(self.run_folder(), name), "w").close()
        door.send_signal(signal.SIGINT)
        self.assertEqual(door.wait(timeout=PATIENCE), -signal.SIGINT)
        self.assertEqual(os.listdir(moved), [])
        self.assertEqual(self.socket_files(), [name])
        line.close()


if __name__ == "__main__":
    unittest.main()
