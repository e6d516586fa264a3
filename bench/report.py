"""The table: the rows each part of the run makes from its measurements, and the line under the
table that counts the goals met.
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
            dm, bm = statistics.median(d[key]), statistics.median(b[key])
            rat = ratio(dm, bm)
            table.row(f"key to echo, {name}, {MODE_NAMES[mode]}: median (99th percentile)",
                      f"{dm:.0f} us ({percentile(d[key], 0.99):.0f})",
                      f"{bm:.0f} us ({percentile(b[key], 0.99):.0f})", shown(rat),
                      f"echo, {name}", {"ratio": rat})
        # The median of the rounds' figures, so that one round on a busy machine does not
        # carry the figure.
        dc, bc = 2 * statistics.median(d["cpu"]), 2 * statistics.median(b["cpu"])
        rat = ratio(dc, bc)
        table.row(f"CPU per typed key and its erase, spaced, {MODE_NAMES[mode]}, median of "
                  f"{o.rounds} rounds", f"{dc / 1000:.1f} us", f"{bc / 1000:.1f} us", shown(rat),
                  "CPU per key", {"ratio": rat})
        # Beside it, the same keys back to back: the door's work with its caches warm.
        dc, bc = 2 * statistics.median(d["cpu b2b"]), 2 * statistics.median(b["cpu b2b"])
        table.row(f"CPU per typed key and its erase, back-to-back, {MODE_NAMES[mode]}, median "
                  f"of {o.rounds} rounds", f"{dc / 1000:.1f} us", f"{bc / 1000:.1f} us",
                  shown(ratio(dc, bc)))
        table.row(f"bytes drawn per echoed key, {MODE_NAMES[mode]}",
                  f"{statistics.mean(d['bytes']):.1f}", f"{statistics.mean(b['bytes']):.1f}",
                  "-")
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
