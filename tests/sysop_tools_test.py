#!/usr/bin/python3
"""The sysop's tools run on door folders as a sysop, cron or a web server would: --scores in
each format (the JSON parsed, the HTML parsed), the league's table, --check on broken folders,
and the player upkeep, alone and racing a visit on another node.

Usage: sysop_tools_test.py PROGRAM DATA_FOLDER CASE
  CASE: scores, league, check, upkeep, race-remove, race-new-month
"""
import datetime
import fcntl
import html.parser
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from multi_node_test import (VISIT_LIMIT_SECONDS, Node, check_table, door_folder, table_of,
                             today_text)
from program_support import Skipped, expect_no_temporaries, read_until, run, run_case, snapshot


def record(*fields):
    return b",".join(b'"' + field + b'"' for field in fields) + b"\r\n"


def write_scores(folder, records):
    with open(os.path.join(folder, "Quarr.dat"), "wb") as out:
        out.write(b"".join(record(*(f.encode("cp437") if isinstance(f, str) else f
                                    for f in fields)) for fields in records))


def month_start():
    return datetime.date.today().strftime("%m-01-%Y")


class TableCells(html.parser.HTMLParser):
    """The text of each row's cells, and every tag met inside the table's body."""

    def __init__(self):
        super().__init__()
        self.rows, self.body_tags, self.in_body, self.cell = [], [], False, None

    def handle_starttag(self, tag, attrs):
        if self.in_body and tag not in ("tr", "td"):
            self.body_tags.append(tag)
        if tag == "tbody":
            self.in_body = True
        elif tag == "tr" and self.in_body:
            self.rows.append([])
        elif tag == "td":
            self.cell = ""

    def handle_endtag(self, tag):
        if tag == "tbody":
            self.in_body = False
        elif tag == "td" and self.cell is not None:
            self.rows[-1].append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def case_scores(program, data):
    """One visit saves and writes the bulletins; --scores=text and =ansi then print exactly
    the bulletins, json and html the same table; nothing in the folder changes."""
    failures = []
    # A name with what JSON and HTML must escape (double quotes never enter a name).
    scores = [("Old Champ", month_start(), " 5000"), ("O'Bob \\ <b>&amp;", today_text(), " 700")]
    scores += [(f"Player {i}", today_text(), f" {600 - i}") for i in range(1, 12)]
    folder = door_folder(data, ["Caller A"], scores)
    try:
        node = Node(program, folder, 1, "Caller A")
        deadline = time.monotonic() + VISIT_LIMIT_SECONDS
        node.received = read_until(node.caller, b"to continue...", b"", deadline)
        node.play(deadline)
        status, stderr = node.finish()
        if node.error or status != 0:
            return [f"the visit: {node.error} {status} {stderr}"], ""
        before = snapshot(folder)
        outputs = {}
        for form in ("text", "ansi", "json", "html"):
            result = run(program, folder, f"--scores={form}")
            if result.returncode != 0 or result.stderr:
                failures.append(f"--scores={form}: status {result.returncode}, {result.stderr!r}")
            outputs[form] = result.stdout
        if run(program, folder, "--scores").stdout != outputs["text"]:
            failures.append("--scores is not --scores=text")
        for form, bulletin in (("text", "TOP10.TXT"), ("ansi", "TOP10.ANS")):
            with open(os.path.join(folder, bulletin), "rb") as written:
                if outputs[form] != written.read():
                    failures.append(f"--scores={form} differs from {bulletin}")
        players = table_of(folder)[1:]
        shown = json.loads(outputs["json"])
        if shown["started"] != month_start() or shown["month"] != month_start()[:3] + month_start()[6:]:
            failures.append(f"json month {shown['month']!r}, started {shown['started']!r}")
        if shown["champion"] != {"name": "Old Champ", "amount": 5000}:
            failures.append(f"json champion {shown['champion']}")
        expected = [{"rank": rank, "name": name, "amount": int(score), "date": date}
                    for rank, (name, date, score) in enumerate(players[:10], start=1)]
        if shown["top"] != expected:
            failures.append(f"json top {shown['top']}, Quarr.dat {expected}")
        every = json.loads(run(program, folder, "--scores=json", "--all").stdout)["top"]
        if [row["name"] for row in every] != [name for name, _, _ in players]:
            failures.append(f"--all lists {len(every)} of {len(players)} players")
        page = TableCells()
        page.feed(outputs["html"].decode("utf-8"))
        page.close()
        cells = [[str(rank), name, date, "$" + f"{int(score):,}"]
                 for rank, (name, date, score) in enumerate(players[:10], start=1)]
        if page.rows != cells:
            failures.append(f"html rows {page.rows}, Quarr.dat {cells}")
        if page.body_tags:
            failures.append(f"a name was not escaped: tags {page.body_tags} in the table")
        all_text = run(program, folder, "--scores", "--all").stdout.decode("cp437").split("\r\n")
        # Six lines above the ranks, the closing rule and the empty text after the last CR LF.
        if len(all_text) != 6 + len(players) + 2 or f"Top {len(players)}" not in all_text[1]:
            failures.append(f"--scores --all: {all_text[:2]}, {len(all_text)} lines")
        if snapshot(folder) != before:
            failures.append("--scores changed the folder")
        # A player's name beyond ASCII reaches the web as UTF-8.
        write_scores(folder, [("", month_start(), ""), (b"J\x81rgen", today_text(), " 150")])
        shown = json.loads(run(program, folder, "--scores=json").stdout)
        if shown["top"][0]["name"] != "J\u00fcrgen" or shown["champion"] is not None:
            failures.append(f"json of a CP437 name without a champion: {shown}")
        os.remove(os.path.join(folder, "Quarr.dat"))
        missing = run(program, folder, "--scores=json")
        if (missing.returncode != 1 or missing.stdout
                or missing.stderr.decode().count("\n") != 1 or b"Quarr.dat" not in missing.stderr):
            failures.append(f"no Quarr.dat: status {missing.returncode}, {missing.stderr!r}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return failures, "--scores prints the bulletins, JSON and HTML of the table as it is"


def case_league(program, data):
    """A server folder of three boards: the league's table in each format, this month's
    boards only."""
    failures = []
    server = tempfile.mkdtemp(prefix="quarrigan-league-")
    try:
        boards = {"ALPHA": [("", month_start(), ""), ("Ann", today_text(), " 900"),
                            ("Al", today_text(), " 100")],
                  "BETA": [("", month_start(), ""), ("Bea <i>", today_text(), " 500")],
                  "OLD": [("", "01-01-2001", ""), ("Gone", "01-02-2001", " 99999")]}
        for tag, scores in boards.items():
            os.makedirs(os.path.join(server, "boards", tag))
            write_scores(os.path.join(server, "boards", tag), scores)
        os.makedirs(os.path.join(server, "boards", "EMPTY"))
        before = snapshot(server)
        result = run(program, "/", "--scores=json", "--league", f"--server-folder={server}")
        if result.returncode != 0 or result.stderr:
            failures.append(f"--league: status {result.returncode}, {result.stderr!r}")
        league = json.loads(result.stdout)
        rows = [(row["rank"], row["name"], row["board"], row["amount"]) for row in league["top"]]
        if rows != [(1, "Ann", "ALPHA", 900), (2, "Bea <i>", "BETA", 500), (3, "Al", "ALPHA", 100)]:
            failures.append(f"league rows {rows}")
        if league["month"] != month_start()[:3] + month_start()[6:]:
            failures.append(f"league month {league['month']!r}")
        page = TableCells()
        page.feed(run(program, server, "--scores=html", "--league").stdout.decode("utf-8"))
        if [row[:3] for row in page.rows] != [["1", "Ann", "ALPHA"], ["2", "Bea <i>", "BETA"],
                                              ["3", "Al", "ALPHA"]] or page.body_tags:
            failures.append(f"league html rows {page.rows}, tags {page.body_tags}")
        text = run(program, server, "--scores", "--league").stdout.decode("cp437")
        if "Bea <i>" not in text or "Gone" in text:
            failures.append(f"league text {text!r}")
        if snapshot(server) != before:
            failures.append("--league changed the server's folder")
        nothing = run(program, server + "/boards/ALPHA", "--scores", "--league")
        if nothing.returncode != 1 or b"boards" not in nothing.stderr:
            failures.append(f"--league without boards: {nothing.returncode} {nothing.stderr!r}")
    finally:
        shutil.rmtree(server, ignore_errors=True)
    return failures, "--league prints this month's league of the boards' folders"


def log_lines(folder):
    path = os.path.join(folder, "Quarr.Log")
    if not os.path.exists(path):
        return []
    with open(path, newline="") as log:
        return log.read().split("\r\n")[:-1]


def case_upkeep(program, data):
    """--remove-player and --new-month on a sample folder: the refusal changes nothing, each
    change is in Quarr.dat, the bulletins and Quarr.Log."""
    failures = []
    folder = door_folder(data, [], [("Old Champ", "01-01-2001", " 999"),
                                    ("Ann Lee", today_text(), " 300"),
                                    ("John Doe", today_text(), " 250")])
    try:
        # The lock file is made by the first lock taken, as a visit would make it.
        open(os.path.join(folder, "Quarr.dat.lck"), "w").close()
        before = snapshot(folder)
        refused = run(program, folder, "--remove-player=Jon Doe")
        if (refused.returncode != 1 or refused.stdout
                or refused.stderr != b'quarrigan: no player "Jon Doe" in Quarr.dat; the closest: '
                                     b'John Doe, Ann Lee\n'):
            failures.append(f"a name not in the table: {refused.returncode} {refused.stderr!r}")
        if snapshot(folder) != before:
            failures.append("a refused removal changed the folder")
        removed = run(program, folder, "--remove-player=john DOE")
        if removed.returncode != 0 or removed.stderr:
            failures.append(f"--remove-player: {removed.returncode} {removed.stderr!r}")
        if [name for name, _, _ in table_of(folder)[1:]] != ["Ann Lee"]:
            failures.append(f"after the removal: {table_of(folder)}")
        with open(os.path.join(folder, "TOP10.TXT"), "rb") as bulletin:
            if b"John Doe" in bulletin.read():
                failures.append("the bulletin still shows the removed player")
        started = run(program, folder, "--new-month")
        if started.returncode != 0 or started.stderr:
            failures.append(f"--new-month: {started.returncode} {started.stderr!r}")
        if table_of(folder) != [["Ann Lee", today_text(), " 300"]]:
            failures.append(f"after the new month: {table_of(folder)}")
        lines = log_lines(folder)
        if (len(lines) != 2 or not lines[0].startswith('"UPKEEP: ')
                or not lines[0].endswith(f' {today_text()} Removed John Doe"')
                or not lines[1].endswith(" New month, champion Ann Lee with $300\"")):
            failures.append(f"Quarr.Log holds {lines}")
        expect_no_temporaries(folder, failures)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return failures, "the upkeep changes the table, the bulletins and the log, or nothing"


def scores_bytes(folder):
    with open(os.path.join(folder, "Quarr.dat"), "rb") as scores:
        return scores.read()


def race(program, folder, upkeep, upkeep_first):
    """A visit on node 1 plays its whole day while the upkeep runs: the test holds the score
    file's lock while both come to it, then lets them take it in whatever order the kernel
    gives. Returns the node and the upkeep's result."""
    node = Node(program, folder, 1, "Caller A")
    deadline = time.monotonic() + VISIT_LIMIT_SECONDS
    node.received = read_until(node.caller, b"to continue...", b"", deadline)
    with open(os.path.join(folder, "Quarr.dat.lck"), "a+") as lock:
        fcntl.lockf(lock, fcntl.LOCK_EX)
        # Read alone: closing any other descriptor of the lock file would drop this lock.
        held_scores = scores_bytes(folder)
        def start_upkeep():
            return subprocess.Popen([program, upkeep], cwd=folder, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)

        tool = start_upkeep() if upkeep_first else None
        player = threading.Thread(target=node.play, args=(deadline,))
        player.start()
        # Enough for the day's fifteen turns: the visit then waits for the lock to save.
        time.sleep(0.5)
        if not upkeep_first:
            tool = start_upkeep()
            time.sleep(0.2)
        if tool.poll() is not None or scores_bytes(folder) != held_scores:
            raise AssertionError("the upkeep or the visit did not wait for the lock")
        fcntl.lockf(lock, fcntl.LOCK_UN)
    out, err = tool.communicate(timeout=VISIT_LIMIT_SECONDS)
    player.join()
    status, stderr = node.finish()
    if node.error or status != 0:
        raise AssertionError(f"the visit: {node.error} {status} {stderr}")
    return node, tool.returncode, err


def case_race_remove(program, data):
    failures = []
    for upkeep_first in (True, False):
        scores = [("", month_start(), ""), ("Cheater", today_text(), " 99999"),
                  ("Ann Lee", today_text(), " 300"), ("Caller A", "01-01-2001", " 250")]
        folder = door_folder(data, ["Caller A"], scores)
        try:
            node, status, err = race(program, folder, "--remove-player=cheater", upkeep_first)
            if status != 0 or err:
                failures.append(f"--remove-player: {status} {err!r}")
            table = table_of(folder)
            players = [["Ann Lee", today_text(), " 300"], ["Caller A", today_text(), f" {node.money}"]]
            if node.money > 300:
                players.reverse()
            if table != [["", month_start(), ""], *players]:
                failures.append(f"upkeep first {upkeep_first}: Quarr.dat holds {table}, the "
                                f"visit ended with ${node.money}")
            check_table(folder, [node], failures)
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    return failures, "a removal racing a visit: the player gone, the visit's result kept"


def case_race_new_month(program, data):
    if datetime.date.today().day == 1:
        raise Skipped("the table would have been started today, which the upkeep refuses")
    failures = []
    for upkeep_first in (True, False):
        scores = [("Old Champ", month_start(), " 5000"), ("Old Leader", today_text(), " 900"),
                  ("Caller A", "01-01-2001", " 880")]
        folder = door_folder(data, ["Caller A"], scores)
        try:
            node, status, err = race(program, folder, "--new-month", upkeep_first)
            if status != 0 or err:
                failures.append(f"--new-month: {status} {err!r}")
            # The visit began in the closed table: its result counts for that table's
            # champion, whichever took the lock first, and the new table holds nobody.
            champion = (["Caller A", today_text(), f" {node.money}"] if node.money > 900
                        else ["Old Leader", today_text(), " 900"])
            if table_of(folder) != [champion]:
                failures.append(f"upkeep first {upkeep_first}: Quarr.dat holds "
                                f"{table_of(folder)}, the visit ended with ${node.money}")
            with open(os.path.join(folder, "TOP10.TXT"), newline="", encoding="cp437") as text:
                line = text.read().split("\r\n")[4]
            if f"{champion[0]} with ${int(champion[2]):,}" not in line:
                failures.append(f"the bulletin's champion line is {line!r}")
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    return failures, "a new month racing a visit: its result counts for the closed table"


def listing(folder):
    """Every name under the folder with its kind and mode."""
    names = {}
    for root, folders, files in os.walk(folder):
        for name in folders + files:
            path = os.path.join(root, name)
            status = os.lstat(path)
            names[os.path.relpath(path, folder)] = status.st_mode
    return names


def write_text(folder, name, text):
    with open(os.path.join(folder, name), "w", newline="") as out:
        out.write(text)


def config_line(folder, number, value):
    with open(os.path.join(folder, "Quarr.Cfg"), newline="") as text:
        lines = text.read().split("\r\n")
    lines[number - 1] = value
    write_text(folder, "Quarr.Cfg", "\r\n".join(lines))


# Each broken folder: what is done to a good one, the exit status, and the start of the finding.
BROKEN_FOLDERS = [
    ("no Quarr.Cfg", lambda f: os.remove(f"{f}/Quarr.Cfg"), 1,
     "error: Quarr.Cfg: open: No such file or directory (error 53); the door reads"),
    ("Quarr.Cfg cut short", lambda f: write_text(f, "Quarr.Cfg", "BBS\r\nSam\r\nSysop\r\n"), 1,
     "error: Quarr.Cfg: line 4: missing, the file has 3 of its 8 lines"),
    ("folder open to others", lambda f: os.chmod(f, 0o777), 1,
     "error: .: the door folder is writable by users other than its owner (mode 0777"),
    ("bulletin folder open to others",
     lambda f: (os.mkdir(f"{f}/bulletins", 0o777), os.chmod(f"{f}/bulletins", 0o777),
                config_line(f, 5, "bulletins/TOP10.ANS")), 1,
     "error: bulletins: the folder of the bulletin bulletins/TOP10.ANS is writable"),
    ("drop file not written yet", lambda f: os.remove(f"{f}/CALLINFO.BBS"), 0,
     "warning: CALLINFO.BBS: open: No such file or directory (error 53); the board writes it"),
    ("drop file without a name",
     lambda f: write_text(f, "CALLINFO.BBS", "\r\n" * 35), 1,
     "error: CALLINFO.BBS: line 1: the caller's name is empty (error 62)"),
    ("no drop file path", lambda f: config_line(f, 4, ""), 1,
     "error: (no name): open: empty file name (error 64); Quarr.Cfg: line 4 names it"),
    ("no Quarr.dat", lambda f: os.remove(f"{f}/Quarr.dat"), 1,
     "error: Quarr.dat: open: No such file or directory (error 53); every visit needs it"),
    ("empty Quarr.dat", lambda f: write_text(f, "Quarr.dat", ""), 1,
     "error: Quarr.dat: read: input past end of file (error 62)"),
    ("lock file a folder", lambda f: os.mkdir(f"{f}/Quarr.dat.lck"), 1,
     "error: Quarr.dat.lck: open: Is a directory (error 64); every save takes this lock"),
    ("bulletin folder missing", lambda f: config_line(f, 6, "nowhere/TOP10.TXT"), 1,
     "error: nowhere/TOP10.TXT: its folder does not exist (error 76); Quarr.Cfg: line 6"),
    ("no Quarr.txt", lambda f: os.remove(f"{f}/Quarr.txt"), 0,
     "warning: Quarr.txt: open: No such file or directory (error 53); callers who ask"),
    ("console folder a link", lambda f: os.symlink("/tmp", f"{f}/run"), 0,
     "warning: run: a symbolic link, not a folder"),
]


def case_check(program, data):
    """--check on a good folder and on one broken in each way a sysop meets: one line for the
    fault, the status, and nothing in the folder changed."""
    failures = []
    for description, breaks, status, finding in [("a good folder", lambda f: None, 0, None),
                                                   *BROKEN_FOLDERS]:
        folder = door_folder(data, [], [("", month_start(), "")])
        try:
            shutil.copy(os.path.join(data, "samples", "CALLINFO.BBS"), folder)
            breaks(folder)
            before, names = snapshot(folder), listing(folder)
            result = run(program, folder, "--check", "1")
            lines = result.stdout.decode(errors="replace").splitlines()
            findings = lines[:-1]
            if result.returncode != status or result.stderr:
                failures.append(f"{description}: status {result.returncode}, {result.stderr!r}")
            if finding is None and findings:
                failures.append(f"{description}: {findings}")
            if finding is not None and (len(findings) != 1 or not findings[0].startswith(finding)):
                failures.append(f"{description}: {findings}, not one line starting {finding!r}")
            closing = ("quarrigan: a visit would start here" if status == 0
                       else "quarrigan: no visit would start here: 1 error")
            if not lines or lines[-1] != closing:
                failures.append(f"{description}: last line {lines[-1:]}")
            if snapshot(folder) != before or listing(folder) != names:
                failures.append(f"{description}: --check changed the folder")
        finally:
            os.chmod(folder, 0o700)
            shutil.rmtree(folder, ignore_errors=True)
    return failures, "--check names each broken folder's fault in one line and changes nothing"


CASES = {"scores": case_scores, "check": case_check, "league": case_league, "upkeep": case_upkeep,
         "race-remove": case_race_remove, "race-new-month": case_race_new_month}


if __name__ == "__main__":
    sys.exit(run_case(CASES))
