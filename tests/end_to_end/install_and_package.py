#!/usr/bin/python3
"""The install tree and the Debian package from a build folder: what a sysop gets, and a whole
game played from the installed program, sample folder and try-out board.

usage: install_and_package.py BUILD_DIR
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing left in the source tree by the import below
import readme_blocks  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
DATA = os.path.join(REPO, "data")

INSTALLED = [
    "bin/quarrigan",
    "share/quarrigan/README.md",
    "share/quarrigan/tools/try-board",
    "share/man/man1/quarrigan.1",
    "lib/systemd/system/quarrigan-rlogin@.socket",
    "lib/systemd/system/quarrigan-rlogin@.service",
    "share/quarrigan/server/inetd.conf.example",
] + sorted("share/quarrigan/data/" + os.path.relpath(os.path.join(folder, name), DATA)
           for folder, _, names in os.walk(DATA) for name in names)


def Run(command, **options):
    result = subprocess.run(command, capture_output=True, text=True, timeout=120, **options)
    if result.returncode != 0:
        raise SystemExit("FAILED: %s\n%s%s" % (" ".join(command), result.stdout, result.stderr))
    return result


def CheckInstallTree(build, prefix):
    Run(["cmake", "--install", build, "--prefix", prefix])
    missing = [path for path in INSTALLED if not os.path.isfile(os.path.join(prefix, path))]
    if missing:
        raise SystemExit("FAILED: not installed: %s" % missing)
    for program in ("bin/quarrigan", "share/quarrigan/tools/try-board"):
        if not os.access(os.path.join(prefix, program), os.X_OK):
            raise SystemExit("FAILED: %s is not executable" % program)
    manualPath = os.path.join(prefix, "share/man/man1/quarrigan.1")
    manual = Run(["groff", "-man", "-Tutf8", "-P-cbou", "-ww", manualPath])
    if manual.stderr or "EXIT STATUS" not in manual.stdout:
        raise SystemExit("FAILED: the manual page does not render cleanly:\n" + manual.stderr)
    CheckEveryOptionDocumented(os.path.join(prefix, "bin", "quarrigan"), manualPath,
                               os.path.join(prefix, "share/quarrigan/README.md"))
    CheckAddBoard(prefix)
    PlayFrom(prefix)


def CheckAddBoard(prefix):
    """The installed program makes a door game server's board from the installed sample files,
    and its service unit starts the installed program."""
    with open(os.path.join(prefix, "lib/systemd/system/quarrigan-rlogin@.service")) as unit:
        if "ExecStart=" + os.path.join(prefix, "bin", "quarrigan") + " --rlogin" not in unit.read():
            raise SystemExit("FAILED: the service unit does not start the installed program")
    server = tempfile.mkdtemp(prefix="quarrigan-server-")
    try:
        Run([os.path.join(prefix, "bin", "quarrigan"), "--add-board=TEST",
             "--server-folder=" + server])
        for name in ("Quarr.Cfg", "Quarr.dat", "Quarr.txt"):
            with open(os.path.join(server, "boards", "TEST", name), "rb") as made, \
                    open(os.path.join(DATA, name), "rb") as sample:
                if made.read() != sample.read():
                    raise SystemExit("FAILED: --add-board's %s is not the sample's" % name)
    finally:
        shutil.rmtree(server, ignore_errors=True)


def CheckEveryOptionDocumented(program, manualPath, readmePath):
    """Every option that --help lists is in the manual page and in the README."""
    usage = Run([program, "--help"]).stdout
    options = set(re.findall(r"^\s+(--[a-z0-9]+)", usage, re.M))
    if len(options) < 5:
        raise SystemExit("FAILED: --help lists no options:\n" + usage)
    with open(manualPath, encoding="utf-8") as file:
        manual = file.read().replace("\\-", "-")
    with open(readmePath, encoding="utf-8") as file:
        readme = file.read()
    for name, text in (("manual page", manual), ("README", readme)):
        missing = sorted(option for option in options
                         if not re.search(re.escape(option) + r"\b", text))
        if missing:
            raise SystemExit("FAILED: the %s does not describe %s" % (name, " ".join(missing)))
    # The manual's example for each board is the README's block, which the games check.
    examples = manual.replace("\\(dq", '"')
    for board in sorted(readme_blocks.HEADINGS):
        block = readme_blocks.BlockLine(readmePath, board)
        if board == "enigma":
            block = block[len("args:"):].strip()
        if block not in examples:
            raise SystemExit("FAILED: the manual page's example for %s is not %r" % (board, block))


def PlayFrom(prefix):
    """A game with the installed program and board; the board finds the installed program and
    sample folder by itself, also in a prefix that is not on the PATH."""
    Run(["/usr/bin/python3", os.path.join(HERE, "try_board_telnet.py"),
         os.path.join(prefix, "bin", "quarrigan"), "--board-finds-door",
         "--board=" + os.path.join(prefix, "share", "quarrigan", "tools", "try-board")],
        env=dict(os.environ, PATH="/usr/bin:/bin"))


def CheckPackage(build, folder):
    Run(["cpack", "-G", "DEB", "-B", folder, "--config", os.path.join(build, "CPackConfig.cmake")])
    packages = [name for name in os.listdir(folder) if name.endswith(".deb")]
    if len(packages) != 1:
        raise SystemExit("FAILED: cpack made %s" % packages)
    package = os.path.join(folder, packages[0])
    contents = Run(["dpkg-deb", "-c", package]).stdout
    paths = {line.split()[-1].lstrip(".") for line in contents.splitlines()}
    missing = ["/usr/" + path for path in INSTALLED if "/usr/" + path not in paths]
    if missing:
        raise SystemExit("FAILED: not in the package: %s\n%s" % (missing, contents))
    fields = Run(["dpkg-deb", "-f", package, "Package", "Version", "Depends"]).stdout
    if "Package: quarrigan" not in fields or "libc6" not in fields:
        raise SystemExit("FAILED: package fields:\n" + fields)
    # What the package unpacks (its program stripped) plays a game as the install tree does.
    root = os.path.join(folder, "root")
    Run(["dpkg-deb", "-x", package, root])
    PlayFrom(os.path.join(root, "usr"))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="quarrigan-install-") as prefix:
        CheckInstallTree(build, prefix)
    with tempfile.TemporaryDirectory(prefix="quarrigan-package-") as folder:
        CheckPackage(build, folder)
    print("install tree and package: every file there, and a game played from each")
    return 0


if __name__ == "__main__":
    sys.exit(main())
