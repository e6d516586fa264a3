#!/usr/bin/python3
"""Several nodes of a board in one door folder: real door processes started together, each with
its own drop file and a caller on a socket pair who plays a whole day. Every caller's final
account must be in Quarr.dat and in the bulletins; the first visits of a new month crown one
champion, once. Also: a missing score file is named on standard error.

Usage: multi_node_test.py PROGRAM DATA_FOLDER CASE
  CASE: nodes=N, new-month=N, killed=N (N visits killed at random moments, the files whole
        after each; then a visit that saves), one-place (two newcomers, one free place),
        missing-scores, lock-is-folder (a save that could not be made fails at the start)
"""
import datetime
import os
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

from program_support import (expect_no_temporaries, finish_visit, read_to_end, read_until,
                             run_case, sample_door_folder, write_drop_file)

# Every wait is bounded, so that a fault fails the test instead of hanging it.
VISIT_LIMIT_SECONDS = 60


def whole_day(node):
    """Title, new-player screen, champion, statistics, menu choice 1, lucky coin; fifteen turns
    (stacked answers: wager, call, another turn); no listing at the end. Wagers differ between
    nodes so that their accounts do; at most $6 a turn keeps a day under $100 ahead (no double
    or nothing) and above $0 (no bankruptcy)."""
    turn = f"{1 + node % 6};{'O' if node % 2 else 'E'};y\r"
    return "\r\r\r\r1\r\r" + turn * 15 + "n\r"

ANSI = re.compile(rb"\x1b\[[0-9;]*[A-Za-z]")


def record(*fields):
    return ",".join(f'"{field}"' for field in fields) + "\r\n"


def today_text():
    return datetime.date.today().strftime("%m-%d-%Y")


def door_folder(data, callers, scores):
    folder = sample_door_folder(data, "quarrigan-nodes-")
    with open(os.path.join(folder, "Quarr.dat"), "w", newline="") as out:
        out.write("".join(record(*fields) for fields in scores))
    for node, name in enumerate(callers, start=1):
        lines = {1: name, 2: "0", 4: "10", 5: "45", 6: "COLOR", 29: "COM1"}
        os.mkdir(os.path.join(folder, f"node{node}"))
        write_drop_file(os.path.join(folder, f"node{node}", "CALLINFO.BBS"),
                        [lines.get(n, "") for n in range(1, 36)])
    return folder


def final_account(received):
    """The amount the caller was told he ends today with."""
    plain = ANSI.sub(b"", received)
    found = re.search(rb"You end today with \$([0-9,]+)", plain)
    if not found:
        raise AssertionError(f"no final account: {plain[-300:]!r}")
    return int(found.group(1).replace(b",", b""))


class Node:
    def __init__(self, program, folder, number, name):
        self.name = name
        self.number = number
        door_side, self.caller = socket.socketpair()
        self.child = subprocess.Popen(
            [program, f"--socket={door_side.fileno()}",
             f"--dropfile=node{number}/CALLINFO.BBS", "1"],
            cwd=folder, pass_fds=[door_side.fileno()], stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        door_side.close()
        self.received = b""
        self.error = None
        self.money = None

    def play(self, deadline, typed=None):
        try:
            self.caller.sendall((typed or whole_day(self.number)).encode())
            self.received = read_to_end(self.caller, self.received, deadline)
            self.money = final_account(self.received)
        except Exception as error:  # reported by the main thread
            self.error = error

    def finish(self):
        return finish_visit(self.child, self.caller, VISIT_LIMIT_SECONDS)


def run_nodes(program, data, count, scores):
    callers = [f"Caller {chr(ord('A') + i)}{i}" for i in range(count)]
    folder = door_folder(data, callers, scores)
    failures = []
    deadline = time.monotonic() + VISIT_LIMIT_SECONDS
    nodes = [Node(program, folder, i + 1, name) for i, name in enumerate(callers)]
    try:
        # Every node has loaded the table and shows its title before any caller answers.
        for node in nodes:
            node.received = read_until(node.caller, b"to continue...", b"", deadline)
        players = [threading.Thread(target=node.play, args=(deadline,)) for node in nodes]
        for player in players:
            player.start()
        for player in players:
            player.join()
    finally:
        for node in nodes:
            status, stderr = node.finish()
            if node.error:
                failures.append(f"{node.name}: {node.error}")
            if status != 0:
                failures.append(f"{node.name}: exit status {status}: {stderr.strip()}")
    return folder, nodes, failures


def table_of(folder):
    with open(os.path.join(folder, "Quarr.dat"), newline="") as scores:
        text = scores.read()
    if not text.endswith("\r\n"):
        raise AssertionError(f"Quarr.dat does not end with CR LF: {text[-80:]!r}")
    return [re.findall(r'"([^"]*)"', line) for line in text[:-2].split("\r\n")]


def bulletin_rows(folder):
    """Name and amount of each ranked row of the plain bulletin."""
    with open(os.path.join(folder, "TOP10.TXT"), newline="", encoding="cp437") as text:
        lines = text.read().split("\r\n")
    rows = []
    for line in lines[6:16]:
        name, amount = line[4:26].rstrip(), line[26:].strip()
        if name:
            rows.append((name, int(amount.lstrip("$").replace(",", ""))))
    return lines, rows


def check_table(folder, nodes, failures):
    table = table_of(folder)
    header, players = table[0], table[1:]
    accounts = {name: int(score) for name, date, score in players}
    today = today_text()
    for node in nodes:
        if node.money is None:
            continue
        if accounts.get(node.name) != node.money:
            failures.append(f"{node.name} ended with ${node.money}, Quarr.dat holds "
                            f"{accounts.get(node.name)}")
    for name, date, score in players:
        if date != today:
            failures.append(f"{name} saved with date {date!r}, not {today!r}")
    values = [int(score) for _, _, score in players]
    if values != sorted(values, reverse=True):
        failures.append(f"Quarr.dat is not sorted: {values}")
    _, rows = bulletin_rows(folder)
    expected = [(name, int(score)) for name, _, score in players[:10]]
    if rows != expected:
        failures.append(f"the plain bulletin shows {rows}, Quarr.dat {expected}")
    with open(os.path.join(folder, "TOP10.ANS"), "rb") as ansi:
        ansi_text = ansi.read()
    for name, _ in expected:
        if name.encode() not in ansi_text:
            failures.append(f"{name} missing from the ANSI bulletin")
    expect_no_temporaries(folder, failures)
    return header


def case_nodes(program, data, count):
    scores = [("", datetime.date.today().strftime("%m-01-%Y"), "")]
    folder, nodes, failures = run_nodes(program, data, count, scores)
    try:
        check_table(folder, nodes, failures)
        if len(table_of(folder)) != count + 1:
            failures.append(f"Quarr.dat holds {len(table_of(folder)) - 1} players, not {count}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return failures, f"{count} nodes: every account saved and in the bulletins"


def case_new_month(program, data, count):
    today = datetime.date.today()
    earlier = (today.replace(day=1) - datetime.timedelta(days=1)).strftime("%m-%d-%Y")
    started = earlier[:3] + "01" + earlier[5:]
    scores = [("Old Champion", started, " 5000"), ("Old Leader", earlier, " 900"),
              ("Old Second", earlier, " 500")]
    folder, nodes, failures = run_nodes(program, data, count, scores)
    try:
        header = check_table(folder, nodes, failures)
        if header != ["Old Leader", today_text(), " 900"]:
            failures.append(f"header {header}: the month's leader was not crowned exactly once")
        names = [fields[0] for fields in table_of(folder)[1:]]
        if sorted(names) != sorted(node.name for node in nodes):
            failures.append(f"the new month's table holds {names}")
        lines, _ = bulletin_rows(folder)
        if "Old Leader with $900" not in lines[4]:
            failures.append(f"the bulletin's champion line is {lines[4]!r}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return failures, f"{count} nodes starting a new month: one champion, crowned once"


def check_whole(folder, failures, when):
    """The score file and the bulletins are whole: each as some visit wrote it, never cut."""
    try:
        table = table_of(folder)
        if any(len(fields) != 3 for fields in table):
            failures.append(f"{when}: a record of Quarr.dat is cut: {table}")
    except AssertionError as error:
        failures.append(f"{when}: {error}")
    for name, lines in (("TOP10.ANS", 19), ("TOP10.TXT", 17)):
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            continue
        with open(path, "rb") as bulletin:
            text = bulletin.read()
        if text.count(b"\r\n") != lines or not text.endswith(b"\r\n"):
            failures.append(f"{when}: {name} is cut: {len(text)} bytes")


def case_killed(program, data, count):
    callers = [f"Killed {i}" for i in range(count)] + ["Last Caller"]
    scores = [("", datetime.date.today().strftime("%m-01-%Y"), "")]
    folder = door_folder(data, callers, scores)
    failures = []
    chance = random.Random(count)
    try:
        for i in range(count):
            node = Node(program, folder, i + 1, callers[i])
            deadline = time.monotonic() + VISIT_LIMIT_SECONDS
            node.received = read_until(node.caller, b"to continue...", b"", deadline)
            node.caller.sendall(whole_day(i).encode())
            # Somewhere in the visit, the save included: a whole visit takes tens of milliseconds.
            # The caller reads meanwhile, as a caller does: the door's output keeps flowing.
            kill_at = time.monotonic() + chance.uniform(0, 0.03)
            while time.monotonic() < kill_at:
                node.caller.settimeout(max(kill_at - time.monotonic(), 0.001))
                try:
                    if not node.caller.recv(65536):
                        break
                except socket.timeout:
                    break
            node.child.send_signal(signal.SIGKILL)
            node.finish()
            check_whole(folder, failures, f"after kill {i}")
        last = Node(program, folder, count + 1, "Last Caller")
        deadline = time.monotonic() + VISIT_LIMIT_SECONDS
        last.received = read_until(last.caller, b"to continue...", b"", deadline)
        last.play(deadline)
        status, stderr = last.finish()
        if last.error or status != 0:
            failures.append(f"the visit after the kills: {last.error} {status} {stderr.strip()}")
        else:
            check_table(folder, [last], failures)
        saved = sum(1 for fields in table_of(folder)[1:] if fields[0].startswith("Killed"))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return failures, (f"{count} visits killed ({saved} after their save): the files stayed whole "
                      "and the next visit saved")


def case_one_place(program, data):
    """Two newcomers on two nodes, both past their start with one free place in the table: the
    first to answer his title takes it; the second is told there is no room before he plays."""
    scores = [("", datetime.date.today().strftime("%m-01-%Y"), "")]
    scores += [(f"Player {i}", today_text(), f" {1000 - i}") for i in range(1, 50)]
    callers = ["Caller A", "Caller B"]
    folder = door_folder(data, callers, scores)
    failures = []
    deadline = time.monotonic() + VISIT_LIMIT_SECONDS
    first, second = (Node(program, folder, i + 1, name) for i, name in enumerate(callers))
    try:
        for node in (first, second):
            node.received = read_until(node.caller, b"to continue...", b"", deadline)
        first.caller.sendall(b"\r")
        # The new player's screen comes after his place was taken.
        first.received = read_until(first.caller, b"of $100 dollars.", first.received, deadline)
        second.caller.sendall(b"\r\r\r\r4\r")
        second.received = read_to_end(second.caller, second.received, deadline)
        shown = ANSI.sub(b"", second.received)
        if b"Sorry, there is no room available in" not in shown:
            failures.append(f"the second newcomer was not refused: {shown[-300:]!r}")
        if b"Your name was not found" in shown or b"Main Menu" in shown:
            failures.append("the second newcomer was let in")
        first.play(deadline, whole_day(first.number)[1:])
    finally:
        for node in (first, second):
            status, stderr = node.finish()
            if node.error:
                failures.append(f"{node.name}: {node.error}")
            if status != 0:
                failures.append(f"{node.name}: exit status {status}: {stderr.strip()}")
    try:
        check_table(folder, [first], failures)
        names = [fields[0] for fields in table_of(folder)[1:]]
        if len(names) != 50 or "Caller A" not in names or "Caller B" in names:
            failures.append(f"the table holds {len(names)} players, Caller A "
                            f"{'in' if 'Caller A' in names else 'missing'}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return failures, "two newcomers for one free place: the second refused at once, the first saved"


def case_missing_scores(program, data):
    folder = door_folder(data, ["John Doe"], [])
    os.remove(os.path.join(folder, "Quarr.dat"))
    failures = []
    node = Node(program, folder, 1, "John Doe")
    try:
        node.received = read_to_end(node.caller, b"", time.monotonic() + VISIT_LIMIT_SECONDS)
    finally:
        status, stderr = node.finish()
        shutil.rmtree(folder, ignore_errors=True)
    line = "quarrigan: Quarr.dat: open: No such file or directory (error 53)"
    if stderr.splitlines() != [line]:
        failures.append(f"standard error was {stderr!r}, not the line {line!r}")
    if status != 1:
        failures.append(f"exit status {status}, not 1")
    if b"File not found" not in node.received:
        failures.append("the caller was not told")
    return failures, "a missing score file is named on standard error"


def case_lock_is_folder(program, data):
    """A lock file that cannot be opened (here a folder: permission bits do not stop root) fails
    the visit at its start, naming the file, before the caller sees the title."""
    folder = door_folder(data, ["John Doe"], [("", today_text(), "")])
    os.mkdir(os.path.join(folder, "Quarr.dat.lck"))
    failures = []
    node = Node(program, folder, 1, "John Doe")
    try:
        # The caller types nothing: a door that let him in would wait at its title.
        try:
            node.received = read_to_end(node.caller, b"", time.monotonic() + 10)
        except (AssertionError, TimeoutError) as error:
            failures.append(f"the visit did not end at its start: {error!r}")
        status, stderr = node.finish()
        logged = ""
        if os.path.exists(os.path.join(folder, "Quarr.Err")):
            with open(os.path.join(folder, "Quarr.Err"), newline="") as error_log:
                logged = error_log.read()
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    if status != 1:
        failures.append(f"exit status {status}, not 1")
    if b"V e r s i o n" in node.received:
        failures.append("the caller was shown the title")
    if not logged.startswith("Quarrigan ERROR 64 on"):
        failures.append(f"Quarr.Err holds {logged!r}")
    if "Quarr.dat.lck" not in stderr + logged:
        failures.append(f"the lock file was not named: {stderr!r} {logged!r}")
    return failures, "a lock file that cannot be opened fails the visit at its start"


CASES = {"nodes": case_nodes, "new-month": case_new_month, "killed": case_killed,
         "one-place": case_one_place, "lock-is-folder": case_lock_is_folder,
         "missing-scores": case_missing_scores}


if __name__ == "__main__":
    sys.exit(run_case(CASES))
