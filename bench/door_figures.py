"""Measures the real door beside a bare poll/read/write echo program and prints one table.

Run through bench/run, which builds the programs. Everything runs on this machine over local
pipes: pseudo-terminals for the sysop's console, socket pairs for a caller handed over on
standard input and output. Launches of the door and of the bare loop alternate, so that both
see the same machine; the echo figures take --rounds rounds per connection, each program going
first in every other round, so that a slow phase of the machine falls on both alike. Each of
them is shown as the median of the rounds with the lowest and highest round in brackets, and
its ratio as the median of the rounds' own ratios, door over bare loop, with their range.

The last column, met, says yes or no for every figure that has a goal, from the measured
numbers against the goal's own (the table in goals.py; the medians, for figures taken in
rounds), and a line under the table counts the goals met and names those missed. A missed goal
is still a measurement and leaves the exit status 0; it is non-zero only when a measurement
could not be taken.
"""

import argparse
import shutil
import sys

sys.dont_write_bytecode = True  # nothing left in the source tree by the imports below
from goals import goals  # noqa: E402
from measure import Bench, Failure  # noqa: E402
from report import PARTS, Table  # noqa: E402


def main():
    parser = argparse.ArgumentParser(prog="bench/run", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    given = "(given by bench/run)"
    parser.add_argument("--door", required=True, help="the door's program " + given)
    parser.add_argument("--bare", required=True, help="the bare echo loop " + given)
    parser.add_argument("--one-byte", required=True, help="the one-byte program " + given)
    parser.add_argument("--first-byte", required=True, help="the start timer " + given)
    parser.add_argument("--key-probe", required=True, help="the key timer " + given)
    parser.add_argument("--max-rss", required=True, help="the peak-memory launcher " + given)
    parser.add_argument("--stress", required=True, help="the stress run's program " + given)
    parser.add_argument("--stress-nodes", type=int, default=8, help="nodes of the stress run")
    parser.add_argument("--stress-visits", type=int, default=200, help="visits of each node")
    parser.add_argument("--data", required=True, help="the sample door folder " + given)
    parser.add_argument("--keys", type=int, default=1200,
                        help="keys typed for each echo figure, split evenly across the rounds; "
                             "a multiple of 2 x --rounds (default 1200)")
    parser.add_argument("--rounds", type=int, default=6,
                        help="rounds of the echo figures on each connection, the door and the "
                             "bare loop taking turns to go first (default 6)")
    parser.add_argument("--gap", type=float, default=0.003, help="seconds between spaced keys")
    parser.add_argument("--idle", type=float, default=20.0, help="seconds of the idle figures")
    parser.add_argument("--nodes", type=int, default=48, help="doors idling at once")
    parser.add_argument("--launches", type=int, default=40, help="launches per start-up figure")
    parser.add_argument("--only", default=",".join(PARTS),
                        help="comma-separated parts to run, of " + ", ".join(PARTS))
    o = parser.parse_args()
    if o.rounds < 1:
        parser.error("--rounds must be at least 1")
    # Each round types whole pairs of a key and the erase that follows it.
    if o.keys < 2 * o.rounds or o.keys % (2 * o.rounds):
        parser.error(f"--keys must be a multiple of 2 x --rounds ({2 * o.rounds} for "
                     f"{o.rounds} rounds), so that every round types whole pairs of a key "
                     f"and its erase; {o.keys} is not")
    parts = o.only.split(",")
    for part in parts:
        if part not in PARTS:
            parser.error(f"no part {part!r}")
    if not shutil.which("strace") and {"calls", "visit"} & set(parts):
        print("bench: the system call figures need strace (scripts/setup installs it)",
              file=sys.stderr)
        return 1
    bench = Bench(o)
    table = Table(goals(o))
    try:
        for part in parts:
            print(f"{part}...", file=sys.stderr)
            PARTS[part](bench, table, o)
    except Failure as failure:
        print(f"bench: {failure}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(bench.root, ignore_errors=True)
    table.print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
