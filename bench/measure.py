"""Takes the figures: starts the door and the bare echo loop on local connections and measures
them from outside (/proc, strace, and small C programs that type keys and time start-ups).

Everything runs on this machine over local pipes: pseudo-terminals for the sysop's console,
socket pairs for a caller handed over on standard input and output. Launches of the door and of
the bare loop alternate, so that both see the same machine; the echo figures take rounds, each
program going first in every other round, so that a slow phase of the machine falls on both
alike. The figures come back raw, round by round; report.py sums them up.
"""

import fcntl
import os
import pty
import re
import select
import shutil
import signal
import socket
import statistics
import struct
import subprocess
import tempfile
import termios
import threading
import time

POLL_SYSCALLS = {7, 271, 232, 281}  # poll, ppoll, epoll_wait, epoll_pwait
PROMPT = b"continue..."
BARE_PROMPT = b"ready> "
KEY, ERASE = b"x", b"\x08"
# What shows that the echo of each key arrived: the letter, and the blank that erases it. The
# door's screen drawing uses neither inside its escape sequences.
ECHO_MARK = {KEY: b"x", ERASE: b" "}
DEADLINE = 10.0  # seconds for anything to answer before the run gives up
TRACED_DEADLINE = 120.0  # the same under strace, which stops the door at every system call

DROP_FILE = {
    1: "JOHN DOE", 2: "0", 3: "Springfield", 4: "10", 5: "45", 6: "COLOR", 7: "SECRET",
    10: "14:29", 17: "555-0100", 18: "12-21-2026", 22: "42", 25: "3", 26: "7", 27: "8",
    29: "COM1", 30: "01-02-1970",
}


class Failure(Exception):
    pass


def cpu_ns(pid):
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[0])


def wakeups(pid):
    """How often the program went to sleep, so how often it was woken."""
    count = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches"):
                count += int(line.split()[1])
    return count


def peak_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def waiting_in_poll(pid):
    """Whether the program sleeps in a wait that could last (not a poll that only looks)."""
    try:
        with open(f"/proc/{pid}/syscall") as f:
            fields = f.read().split()
    except OSError:
        return False
    if not fields or not fields[0].isdigit() or int(fields[0]) not in POLL_SYSCALLS:
        return False
    return int(fields[0]) != 7 or int(fields[3], 16) != 0


class Program:
    """One started program: the door or the bare loop, in one of three connections.

    pty: the program's standard streams are a pseudo-terminal (the door in local mode).
    socket: standard input and output are one end of a socket pair (the door's --stdio).
    screen: the caller on an inherited socket, the sysop's console on a pseudo-terminal.
    modem: the caller on a serial device, a pseudo-terminal standing in for a modem (one
    without modem lines), which the door opens by its path; its standard streams go nowhere.
    """

    def __init__(self, args, kind, mode, folder, wrap=()):
        self.kind, self.mode = kind, mode
        self.screen = None  # the console's pseudo-terminal when the caller is elsewhere
        self.device = None  # the modem's device, a pty's slave end
        self.received = b""
        actions = []
        keep = []
        if mode == "pty":
            master, slave = pty.openpty()
            fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            actions += [(os.POSIX_SPAWN_DUP2, slave, n) for n in (0, 1, 2)]
            self.line = master
            keep.append(slave)
        elif mode == "modem":
            master, slave = pty.openpty()
            args = [a.replace("{device}", os.ttyname(slave)) for a in args]
            null = os.open(os.devnull, os.O_RDWR)
            actions += [(os.POSIX_SPAWN_DUP2, null, n) for n in (0, 1, 2)]
            self.line = master
            # Held open until the end: a pty's master reads as closed while no slave is open,
            # as before the door has opened its device.
            self.device = slave
            keep.append(null)
        else:
            ours, theirs = socket.socketpair()
            self.line = ours.detach()
            theirs = theirs.detach()
            keep.append(theirs)
            if mode == "socket":
                null = os.open(os.devnull, os.O_WRONLY)
                keep.append(null)
                actions += [(os.POSIX_SPAWN_DUP2, theirs, 0),
                            (os.POSIX_SPAWN_DUP2, theirs, 1),
                            (os.POSIX_SPAWN_DUP2, null, 2)]
            else:
                master, slave = pty.openpty()
                fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
                actions += [(os.POSIX_SPAWN_DUP2, slave, n) for n in (0, 1, 2)]
                actions.append((os.POSIX_SPAWN_DUP2, theirs, 3))
                self.screen = master
                keep.append(slave)
        env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8")
        cwd = os.getcwd()
        os.chdir(folder)
        try:
            self.pid = os.posix_spawn(wrap[0] if wrap else args[0], list(wrap) + list(args), env,
                                      file_actions=actions, setsid=True)
        finally:
            os.chdir(cwd)
        for fd in keep:
            os.close(fd)
        self.status = None
        self.ready = False

    # Reading.
    def drain_screen(self):
        if self.screen is None:
            return
        while select.select([self.screen], [], [], 0)[0]:
            try:
                if not os.read(self.screen, 65536):
                    return
            except OSError:
                return

    def read_some(self, timeout):
        fds = [self.line] + ([self.screen] if self.screen is not None else [])
        ready = select.select(fds, [], [], timeout)[0]
        got = b""
        for fd in ready:
            try:
                data = os.read(fd, 65536)
            except OSError:
                data = b""
            if fd == self.line:
                if not data:
                    raise Failure(f"{self.kind} ({self.mode}) closed its line")
                got += data
        return got

    def read_until(self, mark, deadline=DEADLINE):
        end = time.perf_counter() + deadline
        while mark not in self.received:
            if time.perf_counter() > end:
                raise Failure(f"{self.kind} ({self.mode}) never sent {mark!r}")
            self.received += self.read_some(0.05)
        self.received = self.received[self.received.index(mark) + len(mark):]

    def settle(self):
        """Reads until the program waits in poll with nothing more to send."""
        end = time.perf_counter() + DEADLINE
        quiet_since = None
        while time.perf_counter() < end:
            got = self.read_some(0.01)
            self.received += got
            if got or not waiting_in_poll(self.pid):
                quiet_since = None
                continue
            if quiet_since is None:
                quiet_since = time.perf_counter()
            elif time.perf_counter() - quiet_since > 0.05:
                return
        raise Failure(f"{self.kind} ({self.mode}) never settled at a prompt")

    def at_prompt(self):
        if not self.ready:
            self.read_until(BARE_PROMPT if self.kind == "bare" else PROMPT)
            self.settle()
            self.received = b""
            self.ready = True
        return self

    def send(self, data):
        os.write(self.line, data)

    def stop(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.wait()
        for fd in (self.line, self.screen, self.device):
            if fd is not None:
                try:
                    os.close(fd)
                except OSError:
                    pass
        self.line = self.screen = self.device = None

    def wait(self, timeout=DEADLINE):
        end = time.perf_counter() + timeout
        while self.status is None:
            pid, status, usage = os.wait4(self.pid, os.WNOHANG)
            if pid:
                self.status, self.max_rss_kb = status, usage.ru_maxrss
                return
            if time.perf_counter() > end:
                os.kill(self.pid, signal.SIGKILL)
            if self.line is not None:
                try:
                    self.received += self.read_some(0.01)
                except Failure:
                    time.sleep(0.01)
            else:
                time.sleep(0.01)


class Bench:
    def __init__(self, options):
        self.o = options
        self.root = tempfile.mkdtemp(prefix="quarrigan-bench-")
        self.folder = self.make_folder("door")

    def make_folder(self, name):
        folder = os.path.join(self.root, name)
        shutil.copytree(self.o.data, folder)
        # The copy takes the sample folder's mode, which a checkout made under umask 002
        # leaves group-writable: the door refuses such a folder.
        os.chmod(folder, 0o700)
        text = "".join(DROP_FILE.get(n, "") + "\r\n" for n in range(1, 36))
        with open(os.path.join(folder, "CALLINFO.BBS"), "w", newline="") as f:
            f.write(text)
        return folder

    def args(self, kind, mode):
        if kind == "bare":
            return [self.o.bare]
        if kind == "watcher":
            return [self.o.door, "--watch"]
        if mode == "pty":
            return [self.o.door, "local"]
        if mode == "socket":
            return [self.o.door, "--stdio", "1"]
        if mode == "modem":
            return [self.o.door, "--com1={device}", "1"]
        return [self.o.door, "--socket=3", "1"]

    def start(self, kind, mode, folder=None, wrap=()):
        return Program(self.args(kind, mode), kind, mode, folder or self.folder, wrap)

    # Key to echo, with the CPU each key costs and the bytes each echo takes, typed and timed by
    # a small C program on the program's connection.
    def type_keys(self, program, count, gap):
        program.received += program.read_some(0)
        program.received = b""
        stop = threading.Event()
        drain = threading.Thread(target=self.drain_screen_until, args=(program, stop))
        drain.start()
        out_read, out_write = os.pipe()
        try:
            cpu_before = cpu_ns(program.pid)
            probe = os.posix_spawn(self.o.key_probe,
                                   [self.o.key_probe, str(count), str(int(gap * 1e6))],
                                   os.environ, file_actions=[(os.POSIX_SPAWN_DUP2, program.line, 3),
                                                             (os.POSIX_SPAWN_DUP2, out_write, 1)])
            os.close(out_write)
            out = b""
            while chunk := os.read(out_read, 65536):
                out += chunk
            _, status = os.waitpid(probe, 0)
            cpu = cpu_ns(program.pid) - cpu_before
        finally:
            os.close(out_read)
            stop.set()
            drain.join()
        lines = out.decode().split()
        if status != 0 or len(lines) != count + 2:
            raise Failure(f"no echo from {program.kind} ({program.mode})")
        times = [float(t) for t in lines[:count]]
        return times, cpu / count, int(lines[-1]) / count

    @staticmethod
    def drain_screen_until(program, stop):
        while program.screen is not None and not stop.is_set():
            if select.select([program.screen], [], [], 0.01)[0]:
                try:
                    os.read(program.screen, 65536)
                except OSError:
                    return

    def echo(self, mode):
        """The door's and the bare loop's measures, each a list with an entry a round in the same
        order for both, so that a round's door figure can be set beside that round's bare one.
        The echo times (spaced, b2b) are in microseconds, CPU per key in nanoseconds."""
        rounds = self.o.rounds
        keys = self.o.keys // rounds  # a whole number of key and erase pairs, checked by main
        results = {k: {"spaced": [], "b2b": [], "cpu": [], "cpu b2b": [], "bytes": [], "rss": []}
                   for k in ("door", "bare")}
        for round_number in range(rounds):
            order = ("door", "bare") if round_number % 2 == 0 else ("bare", "door")
            for kind in order:
                program = self.start(kind, mode).at_prompt()
                try:
                    r = results[kind]
                    spaced, cpu, per_key = self.type_keys(program, keys, self.o.gap)
                    r["spaced"].append(spaced)
                    r["cpu"].append(cpu)
                    r["bytes"].append(per_key)
                    b2b, cpu_b2b, _ = self.type_keys(program, keys, 0)
                    r["b2b"].append(b2b)
                    r["cpu b2b"].append(cpu_b2b)
                    r["rss"].append(peak_kb(program.pid))
                finally:
                    program.stop()
        return results

    # System calls per key, counted by strace attached at the prompt.
    def syscalls(self, kind, mode, keys=200):
        program = self.start(kind, mode).at_prompt()
        out = os.path.join(self.root, f"strace-{kind}-{mode}.txt")
        tracer = subprocess.Popen([shutil.which("strace"), "-c", "-f", "-q", "-o", out,
                                   "-p", str(program.pid)], stderr=subprocess.DEVNULL)
        try:
            end = time.perf_counter() + DEADLINE
            while not self.traced(program.pid):
                if time.perf_counter() > end:
                    raise Failure("strace did not attach")
                time.sleep(0.01)
            time.sleep(0.1)
            self.type_keys(program, keys, 0.002)
            time.sleep(0.1)
        finally:
            tracer.send_signal(signal.SIGINT)
            tracer.wait(DEADLINE)
            program.stop()
        calls = {}
        with open(out) as f:
            for line in f:
                fields = line.split()
                if len(fields) >= 5 and fields[-1] != "total" and fields[3].isdigit():
                    calls[fields[-1]] = int(fields[3])
        return sum(calls.values()) / keys, {name: n / keys for name, n in calls.items()}

    @staticmethod
    def traced(pid):
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("TracerPid:"):
                    return int(line.split()[1]) != 0
        return False

    # A short visit under strace: writes and bytes per screen, all system calls.
    VISIT = [b"\r", b"\r", b"\r", b"\r", b"4\r"]

    def visit(self, mode, traced):
        folder = self.make_folder(f"visit-{mode}-{int(traced)}-{time.monotonic_ns()}")
        out = os.path.join(self.root, f"visit-{mode}-{int(traced)}.out")
        if traced:
            wrap = [shutil.which("strace"), "-f", "-q", "-s", "64", "-o", out]
        else:
            wrap = [self.o.max_rss, out]
        program = self.start("door", mode, folder, wrap)
        door_pid = self.child_of(program.pid)
        for line in self.VISIT:
            self.settle_visit(program, door_pid)
            program.send(line)
        program.wait(TRACED_DEADLINE)
        if not traced:
            with open(out) as f:
                return int(f.read())
        return self.screens(out, "1")

    def child_of(self, pid):
        """The door started under strace (which starts other children of its own first)."""
        end = time.perf_counter() + DEADLINE
        while time.perf_counter() < end:
            try:
                with open(f"/proc/{pid}/task/{pid}/children") as f:
                    children = f.read().split()
                for child in children:
                    if os.readlink(f"/proc/{child}/exe") == os.path.realpath(self.o.door):
                        return int(child)
            except OSError:
                pass
            time.sleep(0.001)
        raise Failure("the traced door did not start")

    @staticmethod
    def settle_visit(program, pid):
        end = time.perf_counter() + TRACED_DEADLINE
        quiet_since = None
        while time.perf_counter() < end:
            got = program.read_some(0.01)
            program.drain_screen()
            if got or not waiting_in_poll(pid):
                quiet_since = None
                continue
            if quiet_since is None:
                quiet_since = time.perf_counter()
            elif time.perf_counter() - quiet_since > 0.1:
                return
        raise Failure("the visit never waited for a key")

    @staticmethod
    def screens(trace, output_fd):
        """Groups the door's writes to its output by the reads of a line that came before.

        The first group is what the door sends before any key: its first bytes go out before it
        reads its files, so that group holds a write more than a screen after a key does. Every
        write to the output is counted, whatever it returned; bytes are those it wrote.
        """
        call = re.compile(r"^(\d+)\s+(\w+)\((.*)\)\s+=\s+(-?\d+|\?)")
        groups = [[0, 0]]  # writes, bytes of each screen; the first before any input
        total = 0
        unfinished = {}  # process -> the start of a call that another one's interrupted
        with open(trace) as f:
            for line in f:
                line = line.rstrip("\n")
                pid = line.split(" ", 1)[0]
                if line.endswith("<unfinished ...>"):
                    unfinished[pid] = line[:-len("<unfinished ...>")].rstrip()
                    continue
                if " resumed>" in line and pid in unfinished:
                    line = unfinished.pop(pid) + line.split(" resumed>", 1)[1]
                match = call.match(line)
                if not match:
                    continue  # signals, exits and anything else that is not a call
                total += 1
                _, name, rest, result = match.groups()
                fd = rest.split(",", 1)[0]
                done = int(result) if result != "?" else -1
                if name in ("read", "recvfrom", "recvmsg") and fd == "0" and done > 0:
                    if "\\r" in rest:
                        groups.append([0, 0])
                elif name in ("write", "sendto", "sendmsg", "writev") and fd == output_fd:
                    groups[-1][0] += 1
                    groups[-1][1] += max(done, 0)
        first = groups[0]
        shown = [g for g in groups[1:] if g[0]]
        if not shown:
            raise Failure("the visit drew no screen after a key")
        return {
            "first writes": first[0],
            "first bytes": first[1],
            "screens": len(shown),
            "writes": statistics.mean(g[0] for g in shown),
            "most": max(g[0] for g in shown),
            "bytes": statistics.mean(g[1] for g in shown),
            "all writes": sum(g[0] for g in groups),
            "calls": total,
        }

    # Start to first byte, beside a program that only writes one byte; each launch timed by a
    # small C program from its fork to the byte.
    def first_byte(self, mode, launches):
        times = {"door": [], "one": []}
        for n in range(launches):
            for kind in (("door", "one") if n % 2 == 0 else ("one", "door")):
                args = [self.o.one_byte] if kind == "one" else self.args("door", mode)
                out = subprocess.run([self.o.first_byte, mode, self.folder] + args,
                                     capture_output=True, text=True, timeout=DEADLINE + 5)
                if out.returncode != 0:
                    raise Failure(f"no first byte from {kind} ({mode}): {out.stderr.strip()}")
                times[kind].append(float(out.stdout))
        return times

    # Idle: one door on each connection, the bare loop, many doors at once, and a door on
    # --stdio (alone in its folder) with a sysop's watcher attached to its console.
    def idle(self, seconds, nodes):
        watched_folder = self.make_folder("watched")
        watched = self.start("door", "socket", watched_folder).at_prompt()
        programs = {
            "door watched": [watched],
            "watcher": [self.start("watcher", "pty", watched_folder)],
            "door pty": [self.start("door", "pty")],
            "bare pty": [self.start("bare", "pty")],
            "door socket": [self.start("door", "socket")],
            "bare socket": [self.start("bare", "socket")],
            "doors": [self.start("door", "socket") for _ in range(nodes)],
            "bares": [self.start("bare", "socket") for _ in range(nodes)],
        }
        try:
            for group in programs.values():
                for program in group:
                    program.at_prompt()
            before = {name: [(cpu_ns(p.pid), wakeups(p.pid)) for p in group]
                      for name, group in programs.items()}
            time.sleep(seconds)
            figures = {}
            for name, group in programs.items():
                cpu = sum(cpu_ns(p.pid) - b[0] for p, b in zip(group, before[name]))
                woke = sum(wakeups(p.pid) - b[1] for p, b in zip(group, before[name]))
                figures[name] = (100.0 * cpu / (seconds * 1e9), woke)
            return figures
        finally:
            for group in programs.values():
                for program in group:
                    program.stop()

    # Many nodes doing short visits in one folder, by the stress program on the fake platform's
    # files: its lines of "name: value", in its order.
    def stress(self, nodes, visits):
        out = subprocess.run([self.o.stress, f"--nodes={nodes}", f"--visits={visits}",
                              f"--folder={os.path.join(self.root, 'stress')}"],
                             capture_output=True, text=True, timeout=600)
        if out.returncode != 0:
            raise Failure(f"the stress run failed: {out.stdout}{out.stderr}")
        figures = []
        for line in out.stdout.splitlines():
            name, _, value = line.partition(": ")
            if name in ("nodes", "") or not value:
                continue
            figures.append((name, value))
        return figures
