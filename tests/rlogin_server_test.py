#!/usr/bin/python3
"""A door game server: the real program started per connection as inetd and systemd start it,
each caller introduced by rlogin's start-up, each board in its own folder under the server's,
and the league across the boards.

Usage: rlogin_server_test.py PROGRAM CASE
  CASE: boards (two boards, two callers each, at once), refusals (start-ups that are refused:
        logged, nothing written), client (Debian's rlogin client through an accept loop that
        hands each connection to the door as inetd does; skipped, status 77, without it), ssh
        (a remote board's way in: an OpenSSH tunnel with the key line --add-board prints, and
        DoorParty's start-up as ENiGMA sends it; skipped without OpenSSH's server)
"""
import json
import os
import pty
import pwd
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

from multi_node_test import ANSI, VISIT_LIMIT_SECONDS, final_account, table_of, whole_day
from program_support import (READ_LIMIT_SECONDS, Skipped, expect_no_temporaries, finish_visit,
                             read_descriptor, read_to_end, read_until, run_case, snapshot, stop)


def make_server(program, tags):
    """A server folder with the boards made by --add-board, as a sysop makes them."""
    folder = tempfile.mkdtemp(prefix="quarrigan-server-")
    for tag in tags:
        made = subprocess.run([program, f"--add-board={tag}", f"--server-folder={folder}"],
                              capture_output=True, timeout=READ_LIMIT_SECONDS)
        if made.returncode != 0:
            raise AssertionError(f"--add-board={tag}: {made.stderr.decode(errors='replace')}")
        if f"Board {tag}: folder {folder}/boards/{tag}".encode() not in made.stdout:
            raise AssertionError(f"--add-board={tag} printed {made.stdout[:200]!r}")
    return folder


def start_door(program, server, tag, extra=()):
    door_side, caller = socket.socketpair()
    arguments = [program, "--rlogin", f"--server-folder={server}", f"--socket={door_side.fileno()}"]
    if tag:
        arguments.append(f"--board={tag}")
    child = subprocess.Popen(arguments + list(extra), pass_fds=[door_side.fileno()],
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
    door_side.close()
    return child, caller


# A password that a DoorParty connector sends as the client user; it must never be kept.
PASSWORD = "Xq7-secret-9Zt"


def startups(tag, name):
    """The start-ups boards' gateways send, by the form of their caller's names."""
    return {
        # ENiGMA's door_party: the user twice, the tag in either case.
        "enigma": (f"\0{name.lower()}\0[{tag.lower()}]{name}\0ansi\0", ""),
        # Synchronet's DoorParty connector: a password as the client user.
        "doorparty": (f"\0{PASSWORD}\0[{tag}]{name}\0xterm/115200\0", "115200"),
        # Synchronet's rlogin.js with -s [TAG]: the alias as the client user.
        "rlogin.js": (f"\0{name}\0[{tag}]\0ansi-bbs/38400\0", "38400"),
        # A plain rlogin client with no tag at all.
        "plain": (f"\0{name}\0{name.split()[0].lower()}\0ANSI/9600\0", "9600"),
    }


class Caller:
    def __init__(self, program, server, tag, name, number, form):
        self.tag, self.name, self.number = tag, name, number
        self.startup, self.speed = startups(tag, name)[form]
        self.child, self.sock = start_door(program, server, tag)
        self.error = None
        self.money = None

    def play(self, deadline):
        try:
            self.sock.sendall(self.startup.encode())
            received = read_until(self.sock, b"to continue...", b"", deadline)
            if received[:1] != b"\0":
                raise AssertionError(f"the start-up was not answered with NUL: {received[:20]!r}")
            if b"\x1b[" not in received:
                raise AssertionError("an ansi terminal got no colour")
            self.sock.sendall(whole_day(self.number).encode())
            self.money = final_account(read_to_end(self.sock, received, deadline))
        except Exception as error:  # reported by the main thread
            self.error = error


def case_boards(program):
    boards = {"ONE": ["Ann Able", "Bob Baker"], "TWO": ["Cy Cole", "Dee Dunn"]}
    server = make_server(program, boards)
    failures = []
    try:
        with open(os.path.join(server, "ports")) as ports:
            if ports.read() != "ONE 5130\nTWO 5131\n":
                failures.append("the boards were not given the first two ports")
        forms = iter(["enigma", "doorparty", "rlogin.js", "plain"])
        callers = [Caller(program, server, tag, name, len(tag) + i, next(forms))
                   for tag, names in boards.items() for i, name in enumerate(names)]
        deadline = time.monotonic() + VISIT_LIMIT_SECONDS
        players = [threading.Thread(target=caller.play, args=(deadline,)) for caller in callers]
        for player in players:
            player.start()
        for player in players:
            player.join()
        for caller in callers:
            status, errors = finish_visit(caller.child, caller.sock, VISIT_LIMIT_SECONDS)
            if caller.error:
                failures.append(f"{caller.name}: {caller.error}")
            if status != 0:
                failures.append(f"{caller.name}: exit status {status}: {errors.strip()}")
        for tag, names in boards.items():
            folder = os.path.join(server, "boards", tag)
            accounts = {row[0]: int(row[2]) for row in table_of(folder)[1:]}
            expected = {c.name: c.money for c in callers if c.tag == tag}
            if accounts != expected:
                failures.append(f"board {tag}'s table holds {accounts}, its callers ended {expected}")
            with open(os.path.join(folder, "Quarr.Log"), newline="") as log:
                entries = [line for line in log.read().split("\r\n") if line.startswith('"IN: ')]
            for c in callers:
                if c.tag == tag and not any(line.startswith(f'"IN: {c.name} ') and
                                            line.endswith(f' {c.speed} COLOR"') for line in entries):
                    failures.append(f"board {tag}'s log has no IN line for {c.name}: {entries}")
            with open(os.path.join(folder, "TOP10.TXT"), newline="", encoding="cp437") as bulletin:
                text = bulletin.read()
            for name in names:
                if name not in text:
                    failures.append(f"{name} missing from board {tag}'s own bulletin")
        with open(os.path.join(server, "league.json")) as league_file:
            league = json.load(league_file)
        rows = {(row["name"], row["board"]): row["amount"] for row in league["top"]}
        expected = {(c.name, c.tag): c.money for c in callers}
        if rows != expected:
            failures.append(f"the league holds {rows}, the callers ended {expected}")
        amounts = [row["amount"] for row in league["top"]]
        if amounts != sorted(amounts, reverse=True):
            failures.append(f"the league is not in order: {amounts}")
        with open(os.path.join(server, "league.txt"), newline="", encoding="cp437") as plain:
            text = plain.read()
        for c in callers:
            if not re.search(rf"{c.name} +{c.tag} +\${c.money:,}\r\n", text):
                failures.append(f"{c.name} of {c.tag} not in the plain league: {text!r}")
        with open(os.path.join(server, "league.ans"), "rb") as ansi:
            ansi_text = ansi.read()
            if not all(c.name.encode() in ansi_text for c in callers):
                failures.append("the ANSI league lacks its players")
        expect_no_temporaries(server, failures)
        kept = [path for path, (content, _) in snapshot(server).items()
                if PASSWORD.encode() in content]
        if kept:
            failures.append(f"the client user's password was written to {kept}")
    finally:
        shutil.rmtree(server, ignore_errors=True)
    return failures, "two boards, two callers each at once: each table its own, the league all four"


def case_refusals(program):
    server = make_server(program, ["TEST"])
    failures = []
    cases = [
        ("another board's tag", "TEST", b"\0ann\0[OTHER]Ann\0ansi\0",
         "board tag [OTHER] is not this port's [TEST]"),
        ("a start-up of 100 KB", "TEST", b"\0" + b"x" * 100 * 1024,
         "the client user is longer than 128 bytes"),
        ("a control byte in the name", "TEST", b"\0ann\0[TEST]An\x1b[2Jn\0ansi\0",
         "control byte in the server user"),
        ("a control byte in the client user", "TEST", b"\0a\x07\0Ann\0ansi\0",
         "control byte in the client user"),
        ("no rlogin at all", "TEST", b"\xff\xfb\x18\xff\xfd\x01", "not an rlogin start-up"),
        ("a board tag that is a path", "../TEST", b"\0ann\0Ann\0ansi\0", "is no board tag"),
        ("a board without a folder", "GONE", b"\0ann\0Ann\0ansi\0", "board GONE has no folder"),
        ("no board on the port", None, b"\0ann\0Ann\0ansi\0", "no board listens on port 0"),
        ("a start-up that never ends", "TEST", b"\0ann\0[TEST]Ann", "did not end within 10 seconds"),
    ]
    try:
        before = snapshot(os.path.join(server, "boards"))
        for what, tag, sent, reason in cases:
            started = time.monotonic()
            child, caller = start_door(program, server, tag)
            try:
                caller.sendall(sent)
            except OSError:
                pass  # the door may refuse before the flood is all sent
            try:
                received = read_until(caller, b"\r\n", b"")
            except AssertionError as error:
                received = b""
                failures.append(f"{what}: {error}")
            status, errors = finish_visit(child, caller, VISIT_LIMIT_SECONDS)
            if not received.startswith(b"\x01quarrigan: refused: ") or reason.encode() not in received:
                failures.append(f"{what}: the caller was told {received[:120]!r}")
            if status != 1:
                failures.append(f"{what}: exit status {status}: {errors.strip()}")
            if "never ends" in what and not 9 <= time.monotonic() - started < 15:
                failures.append(f"{what}: refused after {time.monotonic() - started:.1f} s")
            with open(os.path.join(server, "rlogin.log"), newline="") as log:
                last = log.read().split("\r\n")[-2]
            if f": refused: " not in last or reason not in last:
                failures.append(f"{what}: the log's last line is {last!r}")
            if "\x1b" in last or "\x07" in last:
                failures.append(f"{what}: a control byte reached the log: {last!r}")
        if snapshot(os.path.join(server, "boards")) != before:
            failures.append("a refused start-up changed a board's folder")
        leftover = [name for name in os.listdir(server) if name.startswith("league")]
        if leftover:
            failures.append(f"a refused start-up wrote the league: {leftover}")
    finally:
        shutil.rmtree(server, ignore_errors=True)
    return failures, f"{len(cases)} start-ups refused: the caller told, each logged, nothing written"


class Inetd:
    """inetd's part, for one connection: a listener on the loopback, and a thread that accepts
    the connection and starts the door with the socket as all three standard streams. The
    board is known by the port the connection came in on: no --board, as systemd starts it."""

    def __init__(self, program, server):
        self.program, self.server = program, server
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.port = self.listener.getsockname()[1]
        self.doors = []
        # A daemon: a test that fails before the connection is made does not wait for it.
        self.accepter = threading.Thread(target=self.accept, daemon=True)

    def accept(self):
        connection, _ = self.listener.accept()
        self.doors.append(subprocess.Popen(
            [self.program, "--rlogin", f"--server-folder={self.server}"],
            stdin=connection, stdout=connection, stderr=connection))
        connection.close()

    def expect_one_visit(self, name, money, failures):
        """The door ended well, and the board TEST's table holds the caller alone."""
        self.accepter.join(READ_LIMIT_SECONDS)
        status = self.doors[0].wait(timeout=VISIT_LIMIT_SECONDS) if self.doors else "not started"
        if status != 0:
            failures.append(f"the door's exit status {status}")
        rows = table_of(os.path.join(self.server, "boards", "TEST"))[1:]
        if [(row[0], int(row[2])) for row in rows] != [(name, money)]:
            failures.append(f"boards/TEST/Quarr.dat holds {rows}, {name} ended with ${money}")

    def close(self):
        self.listener.close()
        for door in self.doors:
            stop(door)


def case_client(program):
    client = shutil.which("rlogin")
    if not client:
        raise Skipped("no rlogin client (Debian: rsh-redone-client)")
    server = make_server(program, ["TEST"])
    failures = []
    inetd = Inetd(program, server)
    with open(os.path.join(server, "ports"), "w") as ports:
        ports.write(f"TEST {inetd.port}\n")
    inetd.accepter.start()
    pid, master = pty.fork()
    if pid == 0:
        os.environ["TERM"] = "ansi"
        os.execv(client, ["rlogin", "-l", "[TEST]Ann", "-p", str(inetd.port), "127.0.0.1"])
    deadline = time.monotonic() + VISIT_LIMIT_SECONDS
    try:
        received = read_until(master, b"to continue...", b"", deadline)
        # The door numbered the visit itself, so the sysop's --who in the board's folder sees it.
        who = subprocess.run([program, "--who"], cwd=os.path.join(server, "boards", "TEST"),
                             capture_output=True, timeout=READ_LIMIT_SECONDS)
        listed = who.stdout.decode(errors="replace")
        if who.returncode != 0 or not re.search(r"^ *1 +Ann\b", listed, re.M):
            failures.append(f"--who in boards/TEST lists {listed!r} {who.stderr!r}")
        for key in whole_day(1):
            os.write(master, key.encode())
        # The whole line of the final account, not a line end read before it.
        final_line = re.compile(rb"You end today with \$[0-9,]+\r\n")
        received = read_descriptor(
            master, lambda so_far: final_line.search(ANSI.sub(b"", so_far)) is not None,
            received, deadline, "the final account's whole line")
        money = final_account(received)
        inetd.expect_one_visit("Ann", money, failures)
        with open(os.path.join(server, "league.json")) as league_file:
            top = json.load(league_file)["top"]
        if [(row["name"], row["board"], row["amount"]) for row in top] != [("Ann", "TEST", money)]:
            failures.append(f"the league holds {top}")
    except AssertionError as error:
        failures.append(str(error))
    finally:
        try:
            os.kill(pid, 9)
        except ProcessLookupError:
            pass
        os.waitpid(pid, 0)
        os.close(master)
        inetd.close()
        shutil.rmtree(server, ignore_errors=True)
    return failures, "Debian's rlogin client as [TEST]Ann: a whole visit, in the table and the league"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_for_port(port, deadline):
    while time.monotonic() < deadline:
        try:
            return socket.create_connection(("127.0.0.1", port), timeout=1)
        except OSError:
            time.sleep(0.05)
    raise AssertionError(f"nothing listens on {port}")


def case_ssh(program):
    """A remote board's way in, as ENiGMA's door_party module takes it: an OpenSSH tunnel to the
    board's loopback port with the key line --add-board prints, then DoorParty's start-up."""
    sshd, ssh = "/usr/sbin/sshd", shutil.which("ssh")
    if not os.path.exists(sshd) or not ssh:
        raise Skipped("no OpenSSH server and client")
    if not os.path.isdir("/run/sshd"):
        try:
            os.makedirs("/run/sshd", mode=0o755)
        except OSError:
            raise Skipped("sshd's privilege separation folder /run/sshd is missing") from None
    failures = []
    keys = tempfile.mkdtemp(prefix="quarrigan-ssh-")
    server = tempfile.mkdtemp(prefix="quarrigan-server-")
    inetd = Inetd(program, server)
    port = inetd.port
    with open(os.path.join(server, "ports"), "w") as ports:
        ports.write(f"TEST {port}\n")
    made = subprocess.run([program, "--add-board=TEST", f"--server-folder={server}"],
                          capture_output=True, text=True, timeout=READ_LIMIT_SECONDS)
    key_line = next((line.strip() for line in made.stdout.splitlines()
                     if line.strip().startswith("restrict,")), None)
    processes = []
    try:
        if not key_line or f'permitopen="127.0.0.1:{port}"' not in key_line:
            raise AssertionError(f"--add-board printed no key line for port {port}: {made.stdout}")
        for name in ("host", "board"):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f",
                            os.path.join(keys, name)], check=True, timeout=READ_LIMIT_SECONDS)
        with open(os.path.join(keys, "board.pub")) as public:
            key = public.read().strip()
        with open(os.path.join(keys, "authorized_keys"), "w") as authorized:
            authorized.write(key_line.replace("ssh-ed25519 KEY TEST", key) + "\n")
        ssh_port = free_port()
        user = pwd.getpwuid(os.getuid()).pw_name
        with open(os.path.join(keys, "sshd_config"), "w") as config:
            config.write(f"Port {ssh_port}\nListenAddress 127.0.0.1\n"
                         f"HostKey {keys}/host\nPidFile {keys}/sshd.pid\n"
                         f"AuthorizedKeysFile {keys}/authorized_keys\nStrictModes no\n"
                         "UsePAM no\nPasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                         f"AllowUsers {user}\nLogLevel ERROR\n")
        processes.append(subprocess.Popen([sshd, "-D", "-e", "-f", os.path.join(keys, "sshd_config")],
                                          stderr=subprocess.DEVNULL))
        client = [ssh, "-i", os.path.join(keys, "board"), "-p", str(ssh_port), "-o", "BatchMode=yes",
                  "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null",
                  "-o", "LogLevel=ERROR", f"{user}@127.0.0.1"]
        deadline = time.monotonic() + VISIT_LIMIT_SECONDS
        wait_for_port(ssh_port, deadline).close()
        tunnel_port, other_port = free_port(), free_port()
        processes.append(subprocess.Popen(
            client[:1] + ["-N", "-o", "ExitOnForwardFailure=yes",
                          "-L", f"{tunnel_port}:127.0.0.1:{port}",
                          "-L", f"{other_port}:127.0.0.1:{ssh_port}"] + client[1:],
            stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        # The key runs no command, and opens no port but the board's.
        command = subprocess.run(client + ["echo", "a shell"], capture_output=True,
                                 timeout=READ_LIMIT_SECONDS)
        if b"a shell" in command.stdout:
            failures.append("the board's key ran a command")
        other = wait_for_port(other_port, deadline)
        other.settimeout(READ_LIMIT_SECONDS)
        try:
            if other.recv(100):
                failures.append("the board's key opened another port")
        except OSError:
            pass
        other.close()

        inetd.accepter.start()
        caller = wait_for_port(tunnel_port, deadline)
        caller.sendall(b"\0ann\0[TEST]ann\0ansi\0")
        received = read_until(caller, b"to continue...", b"", deadline)
        caller.sendall(whole_day(2).encode())
        money = final_account(read_to_end(caller, received, deadline))
        caller.close()
        inetd.expect_one_visit("ann", money, failures)
    except AssertionError as error:
        failures.append(str(error))
    finally:
        for process in processes:
            process.terminate()
            process.wait()
        inetd.close()
        shutil.rmtree(keys, ignore_errors=True)
        shutil.rmtree(server, ignore_errors=True)
    return failures, "through an OpenSSH tunnel with the printed key line: a whole visit"


CASES = {"boards": case_boards, "refusals": case_refusals, "client": case_client,
         "ssh": case_ssh}


if __name__ == "__main__":
    sys.exit(run_case(CASES, with_data=False))
