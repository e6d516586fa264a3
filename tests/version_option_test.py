#!/usr/bin/python3
"""The program's --version and --help, run as a board or a sysop would: in a door folder that
must stay as it was. Usage: version_option_test.py PROGRAM"""
import os
import sys
import tempfile

from program_support import report, run


def main():
    program = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        # A door folder without its files: --version must not even look for them.
        version = run(program, folder, "--version")
        if version.returncode != 0 or version.stdout != b"Quarrigan Version # 1.0\n":
            failures.append("--version: status %r, output %r" % (version.returncode, version.stdout))
        # Options and words after it change nothing.
        later = run(program, folder, "--version", "--stdio", "1")
        if later.stdout != version.stdout or later.returncode != 0:
            failures.append("--version with a visit's words: %r" % later.stdout)
        usage = run(program, folder, "--help")
        if usage.returncode != 0 or b"--dropfile=PATH" not in usage.stdout:
            failures.append("--help: status %r" % usage.returncode)
        if os.listdir(folder):
            failures.append("files left in the folder: %s" % os.listdir(folder))
    return report(failures, "--version and --help touched no file")


if __name__ == "__main__":
    sys.exit(main())
