"""The table: the rows each part of the run makes from its measurements, and the line under the
table that counts the goals met.

Figures taken in rounds (the echo figures) are shown as the median of the rounds with the
lowest and highest round beside it, and their ratios are each round's door figure over the
same round's bare one, summed up the same way: the goal is judged on that median.
"""

import statistics
import sys

import goals as goal_checks


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def ratio(door, bare):
    """The door's figure over the bare loop's, to the two places the table shows."""
    return round(door / bare, 2) if bare else None


def shown(value):
    return f"{value:.2f}x" if value is not None else "-"


def over_rounds(values, places, unit=""):
    """The median of the rounds' figures, then the lowest and highest round: "1.12x (1.01-1.30)"."""
    middle, low, high = statistics.median(values), min(values), max(values)
    return f"{middle:.{places}f}{unit} ({low:.{places}f}-{high:.{places}f})"


def round_ratios(door, bare):
    """Each round's door figure over the same round's bare one; None when a bare one is 0."""
    if not all(bare):
        return None
    return [d / b for d, b in zip(door, bare)]


def median_ratio(ratios):
    return round(statistics.median(ratios), 2) if ratios else None


def shown_ratios(ratios):
    return over_rounds(ratios, 2, "x") if ratios else "-"


class Table:
    HEADER = ("figure", "door", "bare loop", "ratio", "goal", "met")

    def __init__(self, goals):
        self.goals = goals
        self.rows = []
        self.missed = []
        self.checked = 0

    def row(self, figure, door, bare, rat, goal=None, values=None):
        """One figure; with a goal, values holds the measures its checks name, as shown."""
        goal_text = met = "-"
        if goal is not None:
            checks = self.goals[goal]
            goal_text = goal_checks.text(checks)
            met = "yes" if goal_checks.met(checks, values or {}) else "no"
            self.checked += 1
            if met == "no":
                self.missed.append(figure)
        self.rows.append((figure, door, bare, rat, goal_text, met))
        print(f"  {figure}: {door} | {bare} | {rat} | {met}", file=sys.stderr)

    def print(self):
        rows = [self.HEADER] + self.rows
        widths = [max(len(str(r[i])) for r in rows) for i in range(len(self.HEADER))]
        rows.insert(1, tuple("-" * w for w in widths))
        for r in rows:
            print("| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |")
        summary = f"goals met: {self.checked - len(self.missed)} of {self.checked}"
        if self.missed:
            summary += "; missed: " + "; ".join(self.missed)
        print(summary)


def idle_figures(bench, table, o):
    idle = bench.idle(o.idle, o.nodes)
    for mode in ("pty", "socket"):
        cpu, woke = idle[f"door {mode}"]
        bcpu, bwoke = idle[f"bare {mode}"]
        table.row(f"idle at a prompt, {MODE_NAMES[mode]}: CPU, wake-ups in {o.idle:.0f} s",
                  f"{cpu:.4f}%, {woke}", f"{bcpu:.4f}%, {bwoke}", "-", "idle",
                  {"CPU": round(cpu, 4), "wake-ups": woke})
    cpu, woke = idle["door watched"]
    wcpu, wwoke = idle["watcher"]
    table.row(f"idle on --stdio with a sysop's --watch attached: the door's CPU, wake-ups in "
              f"{o.idle:.0f} s (the watcher's in the next column)", f"{cpu:.4f}%, {woke}",
              f"{wcpu:.4f}%, {wwoke}", "-", "idle",
              {"CPU": round(cpu, 4), "wake-ups": woke})
    cpu, woke = idle["doors"]
    bcpu, bwoke = idle["bares"]
    table.row(f"{o.nodes} idling at once on --stdio: CPU of one core, wake-ups in {o.idle:.0f} s",
              f"{cpu:.4f}%, {woke}", f"{bcpu:.4f}%, {bwoke}", "-", "idle, many",
              {"CPU": round(cpu, 4), "wake-ups": woke})


def echo_figures(bench, table, o):
    peaks = []
    for mode in ("pty", "socket"):
        r = bench.echo(mode)
        d, b = r["door"], r["bare"]
        for name, key in (("spaced", "spaced"), ("back-to-back", "b2b")):
            dm = [statistics.median(keys) for keys in d[key]]
            bm = [statistics.median(keys) for keys in b[key]]
            ratios = round_ratios(dm, bm)
            d99 = percentile([t for keys in d[key] for t in keys], 0.99)
            b99 = percentile([t for keys in b[key] for t in keys], 0.99)
            table.row(f"key to echo, {name}, {MODE_NAMES[mode]}: median of {o.rounds} rounds' "
                      f"medians (range), 99th percentile of all keys",
                      f"{over_rounds(dm, 0, ' us')}, 99th {d99:.0f}",
                      f"{over_rounds(bm, 0, ' us')}, 99th {b99:.0f}", shown_ratios(ratios),
                      f"echo, {name}", {"median ratio": median_ratio(ratios)})
        # Microseconds for a key and its erase.
        dc, bc = [2 * c / 1000 for c in d["cpu"]], [2 * c / 1000 for c in b["cpu"]]
        ratios = round_ratios(dc, bc)
        table.row(f"CPU per typed key and its erase, spaced, {MODE_NAMES[mode]}: median of "
                  f"{o.rounds} rounds (range)", over_rounds(dc, 1, " us"),
                  over_rounds(bc, 1, " us"), shown_ratios(ratios), "CPU per key",
                  {"median ratio": median_ratio(ratios)})
        # Beside it, the same keys back to back: the door's work with its caches warm.
        dc, bc = [2 * c / 1000 for c in d["cpu b2b"]], [2 * c / 1000 for c in b["cpu b2b"]]
        table.row(f"CPU per typed key and its erase, back-to-back, {MODE_NAMES[mode]}: median "
                  f"of {o.rounds} rounds (range)", over_rounds(dc, 1, " us"),
                  over_rounds(bc, 1, " us"), shown_ratios(round_ratios(dc, bc)))
        table.row(f"bytes drawn per echoed key, {MODE_NAMES[mode]}: median of {o.rounds} rounds "
                  f"(range)", over_rounds(d["bytes"], 1), over_rounds(b["bytes"], 1), "-")
        peaks.append((max(d["rss"]), max(b["rss"])))
    peak = max(p[0] for p in peaks) / 1024
    table.row("peak memory (max RSS) at a prompt after the keys", f"{peak:.2f} MB",
              f"{max(p[1] for p in peaks) / 1024:.2f} MB", "-", "peak memory",
              {"peak": round(peak, 2)})


def call_figures(bench, table, o):
    for mode, goal in (("pty", "calls per key"), ("socket", "calls per key"),
                       ("screen", "calls per key, two screens"), ("modem", "calls per key")):
        door_calls, door_names = bench.syscalls("door", mode)
        bare_mode = {"screen": "socket", "modem": "pty"}.get(mode, mode)
        bare_calls, _ = bench.syscalls("bare", bare_mode)
        names = ", ".join(f"{n} {c:.2f}" for n, c in
                          sorted(door_names.items(), key=lambda x: -x[1]) if c >= 0.01)
        # Calls that belong to no key (the wait strace found the door in when it attached, a
        # minute's tick) move the mean by a hundredth or two: a whole extra call per key does not
        # round away.
        table.row(f"system calls per echoed key, {MODE_NAMES[mode]} ({names})",
                  f"{door_calls:.2f}", f"{bare_calls:.2f}",
                  shown(ratio(door_calls, bare_calls)), goal, {"calls": round(door_calls, 1)})


def visit_figures(bench, table, o):
    for mode in ("socket", "pty"):
        s = bench.visit(mode, traced=True)
        table.row(f"short visit, {MODE_NAMES[mode]}: first screen, before any key: writes, bytes",
                  f"{s['first writes']}, {s['first bytes']} B", "-", "-")
        table.row(f"short visit, {MODE_NAMES[mode]}: writes per screen after a key (most), bytes "
                  f"per screen", f"{s['writes']:.2f} ({s['most']}), {s['bytes']:.0f} B, "
                  f"{s['screens']} screens", "-", "-", "writes per screen", {"most": s["most"]})
        table.row(f"short visit, {MODE_NAMES[mode]}: system calls in all (writes to the caller's "
                  f"output)", f"{s['calls']} ({s['all writes']})", "-", "-")
    rss = bench.visit("socket", traced=False) / 1024
    table.row("peak memory (max RSS) of a short visit on --stdio", f"{rss:.2f} MB", "-", "-",
              "peak memory", {"peak": round(rss, 2)})


def start_figures(bench, table, o):
    for mode in ("socket", "pty"):
        t = bench.first_byte(mode, o.launches)
        dm, om = statistics.median(t["door"]), statistics.median(t["one"])
        rat = ratio(dm, om)
        table.row(f"start to first byte, {MODE_NAMES[mode]}: median of {o.launches}",
                  f"{dm / 1000:.2f} ms", f"{om / 1000:.2f} ms (one-byte C program)", shown(rat),
                  "first byte", {"ratio": rat})


def stress_figures(bench, table, o):
    label = f"{o.stress_nodes} nodes x {o.stress_visits} visits in one folder"
    for name, value in bench.stress(o.stress_nodes, o.stress_visits):
        if name == "lost updates":
            table.row(f"{label}: {name}", value, "-", "-", "lost updates",
                      {"lost": int(value.split()[0])})
        else:
            table.row(f"{label}: {name}", value, "-", "-")


MODE_NAMES = {"pty": "local on a pty", "socket": "caller on --stdio",
              "screen": "caller on a socket and the sysop's screen on a pty",
              "modem": "caller on a serial device (a pty without modem lines)"}
# The parts of a run, in the order they run and their rows stand.
PARTS = {"idle": idle_figures, "echo": echo_figures, "calls": call_figures,
         "visit": visit_figures, "start": start_figures, "stress": stress_figures}
