#!/usr/bin/python3
"""A door game server's figures: many rlogin visits at once on socket pairs, each started as
inetd starts it (the connection as standard input and output) in a server folder of one board.
Prints memory per visit (PSS), start to first byte beside a one-byte C program, the visits
lost, and the longest wait for a board's score file lock with 100 callers, beside their goals.
Run by bench/rlogin_run, which builds what it names.
"""
import argparse
import os
import resource
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

DEADLINE_SECONDS = 120
STARTUP = b"\0bench\0[BENCH]Bench\0ansi/38400\0"
PSS_GOAL_KB = 256
FIRST_BYTE_GOAL = 1.2


def pss_kb(pid):
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        for line in rollup:
            if line.startswith("Pss:"):
                return int(line.split()[1])
    raise RuntimeError(f"no Pss for {pid}")


# A board's table holds 50 players; a server's many callers are spread over boards of 50.
CALLERS_PER_BOARD = 50


def board_tag(index):
    return "BENCH" if index == 0 else f"BENCH{index + 1}"


def make_server(program, root, boards):
    server = os.path.join(root, "server")
    os.mkdir(server)
    for index in range(boards):
        made = subprocess.run([program, f"--add-board={board_tag(index)}",
                               f"--server-folder={server}"],
                              capture_output=True, timeout=DEADLINE_SECONDS)
        if made.returncode != 0:
            raise RuntimeError(made.stderr.decode(errors="replace"))
    return server


def visits_at_once(program, server, count):
    """count visits started together, each on its socket pair with the start-up sent, 50 to a
    board; once all
    show their title, the PSS of each, then every caller hangs up. Returns the mean PSS in kB
    and the visits lost (no title, or an exit status other than 0)."""
    visits = []
    for number in range(count):
        tag = board_tag(number // CALLERS_PER_BOARD)
        door_side, caller = socket.socketpair()
        caller.sendall(STARTUP.replace(b"[BENCH]Bench", f"[{tag}]Bench {number}".encode()))
        child = subprocess.Popen([program, "--rlogin", f"--board={tag}"], cwd=server,
                                 stdin=door_side, stdout=door_side, stderr=subprocess.DEVNULL)
        door_side.close()
        visits.append([child, caller, b""])
    deadline = time.monotonic() + DEADLINE_SECONDS
    waiting = list(visits)
    while waiting and time.monotonic() < deadline:
        for visit in list(waiting):
            visit[1].setblocking(False)
            try:
                chunk = visit[1].recv(65536)
            except BlockingIOError:
                continue
            visit[2] += chunk
            if b"to continue..." in visit[2] or not chunk:
                waiting.remove(visit)
        time.sleep(0.01)
    titled = [v for v in visits if v[2][:1] == b"\0" and b"to continue..." in v[2]]
    sizes = [pss_kb(v[0].pid) for v in titled]
    lost = count - len(titled)
    for child, caller, _ in visits:
        caller.close()
    for child, _, _ in visits:
        try:
            status = child.wait(timeout=DEADLINE_SECONDS)
        except subprocess.TimeoutExpired:
            child.kill()
            status = child.wait()
        if status != 0 and any(child is v[0] for v in titled):
            lost += 1
    return (statistics.mean(sizes) if sizes else float("nan")), lost


def first_bytes(first_byte, one_byte, program, server, launches):
    times = {"door": [], "one": []}
    for n in range(launches):
        for kind in (("door", "one") if n % 2 == 0 else ("one", "door")):
            args = [one_byte] if kind == "one" else [program, "--rlogin", "--board=BENCH"]
            out = subprocess.run([first_byte, "rlogin", server] + args, capture_output=True,
                                 text=True, timeout=DEADLINE_SECONDS)
            if out.returncode != 0:
                raise RuntimeError(f"no first byte from {kind}: {out.stderr.strip()}")
            times[kind].append(float(out.stdout))
    return statistics.median(times["door"]), statistics.median(times["one"])


def whole_day(node):
    """As the program tests play it: title, screens, menu 1, lucky coin, fifteen turns of at most
    $6 (no double or nothing, no bankruptcy), no listing."""
    turn = f"{1 + node % 6};{'O' if node % 2 else 'E'};y\r"
    return ("\r\r\r\r1\r\r" + turn * 15 + "n\r").encode()


class LockWatch(threading.Thread):
    """Looks at /proc/locks about every half millisecond: a process is waiting from the first
    look that shows its request blocked on the lock file to the first that shows it holding the
    lock. The figure is a lower bound, good to about a look's interval."""

    def __init__(self, path):
        super().__init__(daemon=True)
        status = os.stat(path)
        self.device = f"{os.major(status.st_dev):02x}:{os.minor(status.st_dev):02x}:{status.st_ino}"
        self.blocked_since = {}
        self.longest = 0.0
        self.looks = 0
        self.stopping = threading.Event()

    def run(self):
        while not self.stopping.is_set():
            now = time.monotonic()
            with open("/proc/locks") as locks:
                text = locks.read()
            self.looks += 1
            for line in text.splitlines():
                fields = line.split()
                if self.device not in fields:
                    continue
                blocked = "->" in fields
                pid = fields[fields.index(self.device) - 1]
                if blocked:
                    self.blocked_since.setdefault(pid, now)
                elif pid in self.blocked_since:
                    self.longest = max(self.longest, now - self.blocked_since.pop(pid))
            time.sleep(0.0005)


def lock_wait(program, server, count):
    """count callers on one board play a whole day, all let go at the same moment, so that their
    saves meet at the score file's lock. Returns the longest wait seen in ms, the visits lost
    (no ending, or an exit status other than 0) and the looks taken."""
    visits = []
    for node in range(count):
        door_side, caller = socket.socketpair()
        caller.sendall(STARTUP.replace(b"Bench", f"Bench {node}".encode()))
        child = subprocess.Popen([program, "--rlogin", "--board=BENCH", "--console=off"],
                                 cwd=server, stdin=door_side, stdout=door_side,
                                 stderr=subprocess.DEVNULL)
        door_side.close()
        visits.append((child, caller, node))
    watch = LockWatch(os.path.join(server, "boards", "BENCH", "Quarr.dat.lck"))
    for child, caller, node in visits:
        caller.settimeout(DEADLINE_SECONDS)
        received = b""
        while b"to continue..." not in received:
            chunk = caller.recv(65536)
            if not chunk:
                break
            received += chunk
    watch.start()
    for child, caller, node in visits:
        caller.sendall(whole_day(node))
    lost = 0
    for child, caller, node in visits:
        received = b""
        while True:
            chunk = caller.recv(65536)
            if not chunk:
                break
            received += chunk
        caller.close()
        ended = b"You end today with" in received or b"room" in received
        if child.wait(timeout=DEADLINE_SECONDS) != 0 or not ended:
            lost += 1
    watch.stopping.set()
    watch.join()
    return watch.longest * 1000.0, lost, watch.looks


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--door", required=True)
    parser.add_argument("--one-byte", required=True)
    parser.add_argument("--first-byte", required=True)
    parser.add_argument("--counts", default="10,100,1000")
    parser.add_argument("--launches", type=int, default=40)
    parser.add_argument("--lock-callers", type=int, default=100)
    options = parser.parse_args()
    counts = [int(count) for count in options.counts.split(",")]
    # Two descriptors per visit stay open here while it runs.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, max(soft, 4 * max(counts) + 64)), hard))

    root = tempfile.mkdtemp(prefix="quarrigan-rlogin-bench-")
    rows = []
    try:
        server = make_server(options.door, root,
                             max(1, -(-max(counts) // CALLERS_PER_BOARD)))
        for count in counts:
            pss, lost = visits_at_once(options.door, server, count)
            boards = -(-count // CALLERS_PER_BOARD)
            rows.append((f"PSS per visit, {count} at once on {boards} boards", f"{pss:.0f} kB",
                         f"< {PSS_GOAL_KB} kB", pss < PSS_GOAL_KB))
            rows.append((f"visits lost, {count} at once on {boards} boards", str(lost), "0",
                         lost == 0))
        door, one = first_bytes(options.first_byte, options.one_byte, options.door, server,
                                options.launches)
        rows.append(("start to first byte (median)", f"{door:.0f} us, one-byte C {one:.0f} us",
                     f"<= {FIRST_BYTE_GOAL}x", door <= FIRST_BYTE_GOAL * one))
        wait, lost, looks = lock_wait(options.door, server, options.lock_callers)
        rows.append((f"longest score lock wait, {options.lock_callers} callers on one board",
                     f"{wait:.1f} ms ({looks} looks)", "", None))
        rows.append((f"visits lost, {options.lock_callers} callers on one board", str(lost), "0",
                     lost == 0))
    finally:
        shutil.rmtree(root, ignore_errors=True)
    width = max(len(row[0]) for row in rows)
    value_width = max(len(row[1]) for row in rows)
    print(f"{'figure':<{width}}  {'measured':<{value_width}}  goal      met")
    for name, value, goal, met in rows:
        mark = "" if met is None else ("yes" if met else "NO")
        print(f"{name:<{width}}  {value:<{value_width}}  {goal:<8}  {mark}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
