"""The goals the door's figures are held to, and whether a figure meets its goal.

A goal is judged on the numbers a row shows, rounded as shown, so that the met column never
disagrees with what a reader of the table sees. The goals of round-based figures name the
median of the rounds: one slow round on a shared machine moves the range, not the verdict.
"""

import operator


class Check:
    """One number a figure is held to: the row's measure of that name against the limit."""

    OPERATORS = {"<": operator.lt, "<=": operator.le, "==": operator.eq}

    def __init__(self, measure, op, limit, unit=""):
        self.measure, self.op, self.limit, self.unit = measure, op, limit, unit

    def text(self):
        return f"{self.measure} {self.op} {self.limit:g}{self.unit}"

    def met(self, values):
        value = values.get(self.measure)
        return value is not None and self.OPERATORS[self.op](value, self.limit)


def goals(o):
    """Every goal, by the name its rows give: the checks a figure must all pass to meet it."""
    # A window of this many seconds can hold this many of the door's minute ticks.
    ticks = int(o.idle // 60) + 1
    return {
        "idle": [Check("CPU", "<", 0.005, "%"), Check("wake-ups", "<=", ticks)],
        "idle, many": [Check("CPU", "<", 0.005, "%"), Check("wake-ups", "<=", ticks * o.nodes)],
        "echo, spaced": [Check("median ratio", "<=", 1.1)],
        "echo, back-to-back": [Check("median ratio", "<=", 1.2)],
        "CPU per key": [Check("median ratio", "<=", 1.3)],
        "calls per key": [Check("calls", "==", 3)],
        "calls per key, two screens": [Check("calls", "==", 4)],
        "writes per screen": [Check("most", "==", 1)],
        "first byte": [Check("ratio", "<=", 1.2)],
        "peak memory": [Check("peak", "<", 4, " MB")],
        "lost updates": [Check("lost", "==", 0)],
    }


def text(checks):
    return ", ".join(c.text() for c in checks)


def met(checks, values):
    """Whether the measures in values pass every check; a measure not taken passes none."""
    return all(c.met(values) for c in checks)
