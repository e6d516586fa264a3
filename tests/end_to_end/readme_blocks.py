"""The README's block for each board: the line a sysop copies into the board's set-up."""

import re

HEADINGS = {"wwiv": "**WWIV**", "synchronet": "**Synchronet**", "mystic": "**Mystic**",
            "enigma": "**ENiGMA**"}


def BlockLine(readmePath, board):
    """The command line of the board's block, or for ENiGMA the args line of its config."""
    with open(readmePath, encoding="utf-8") as file:
        lines = file.read().splitlines()
    start = next(n for n, line in enumerate(lines) if line.startswith(HEADINGS[board]))
    if board == "enigma":
        return next(line for line in lines[start:] if line.strip().startswith("args:")).strip()
    return next(line for line in lines[start:] if line.startswith("    ")).strip()


def DoorArguments(readmePath, board):
    """The door's arguments in the board's block, the board's placeholders left in."""
    line = BlockLine(readmePath, board)
    if board == "enigma":
        return re.findall(r'"([^"]*)"', line)
    return line.split()[1:]
