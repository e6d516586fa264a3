#!/usr/bin/python3
"""The install tree and the Debian package from a build folder: what a sysop gets, a whole game
played from the installed program, sample folder and try-out board, and lintian's verdict on the
package (no error, no warning).

usage: install_and_package.py BUILD_DIR
"""

import gzip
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

PROGRAM = "games/quarrigan"
MANUAL = "share/man/man6/quarrigan.6.gz"
INSTALLED = [
    PROGRAM,
    MANUAL,
    "share/quarrigan/README.md",
    "share/quarrigan/tools/try-board",
    "lib/systemd/system/quarrigan-rlogin@.socket",
    "lib/systemd/system/quarrigan-rlogin@.service",
    "share/quarrigan/server/inetd.conf.example",
    "share/doc/quarrigan/copyright",
    "share/doc/quarrigan/changelog.Debian.gz",
    "share/lintian/overrides/quarrigan",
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
    for program in (PROGRAM, "share/quarrigan/tools/try-board"):
        if not os.access(os.path.join(prefix, program), os.X_OK):
            raise SystemExit("FAILED: %s is not executable" % program)
    manual = ReadManual(os.path.join(prefix, MANUAL))
    rendered = Run(["groff", "-man", "-Tutf8", "-P-cbou", "-ww"], input=manual)
    if rendered.stderr or "EXIT STATUS" not in rendered.stdout:
        raise SystemExit("FAILED: the manual page does not render cleanly:\n" + rendered.stderr)
    CheckEveryOptionDocumented(os.path.join(prefix, PROGRAM), manual,
                               os.path.join(prefix, "share/quarrigan/README.md"))
    CheckAddBoard(prefix)
    PlayFrom(prefix)


def CheckAddBoard(prefix):
    """The installed program makes a door game server's board from the installed sample files,
    and its service unit starts the installed program."""
    with open(os.path.join(prefix, "lib/systemd/system/quarrigan-rlogin@.service")) as unit:
        if "ExecStart=" + os.path.join(prefix, PROGRAM) + " --rlogin" not in unit.read():
            raise SystemExit("FAILED: the service unit does not start the installed program")
    server = tempfile.mkdtemp(prefix="quarrigan-server-")
    try:
        Run([os.path.join(prefix, PROGRAM), "--add-board=TEST",
             "--server-folder=" + server])
        for name in ("Quarr.Cfg", "Quarr.dat", "Quarr.txt"):
            with open(os.path.join(server, "boards", "TEST", name), "rb") as made, \
                    open(os.path.join(DATA, name), "rb") as sample:
                if made.read() != sample.read():
                    raise SystemExit("FAILED: --add-board's %s is not the sample's" % name)
    finally:
        shutil.rmtree(server, ignore_errors=True)


def ReadManual(path):
    with open(path, "rb") as file:
        packed = file.read()
    # Debian's tools want no name or time stamp in the gzip header (its bytes 4 to 9).
    if packed[3] != 0 or packed[4:8] != bytes(4):
        raise SystemExit("FAILED: %s carries a name or a time stamp" % path)
    return gzip.decompress(packed).decode("utf-8")


def CheckEveryOptionDocumented(program, manual, readmePath):
    """Every option that --help lists is in the manual page and in the README."""
    usage = Run([program, "--help"]).stdout
    options = set(re.findall(r"^\s+(--[a-z0-9]+)", usage, re.M))
    if len(options) < 5:
        raise SystemExit("FAILED: --help lists no options:\n" + usage)
    manual = manual.replace("\\-", "-")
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
         os.path.join(prefix, PROGRAM), "--board-finds-door",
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
    CheckLintian(package)
    # What the package unpacks (its program stripped) plays a game as the install tree does.
    root = os.path.join(folder, "root")
    Run(["dpkg-deb", "-x", package, root])
    CheckFields(package, root)
    PlayFrom(os.path.join(root, "usr"))


def CheckLintian(package):
    """Every tag lintian finds, at every level, is shown; an error or a warning fails."""
    result = subprocess.run(["lintian", "--pedantic", "--display-info", "--fail-on",
                             "error,warning", package],
                            capture_output=True, text=True, timeout=280)
    found = [line for line in result.stdout.splitlines() if re.match(r"[EW]: ", line)]
    if result.returncode != 0 or found:
        raise SystemExit("FAILED: lintian (exit status %d):\n%s%s"
                         % (result.returncode, result.stdout, result.stderr))


def CheckFields(package, root):
    """The package's version is the program's, and a program that loads the C library says so
    in Depends; one linked whole needs nothing."""
    fields = Run(["dpkg-deb", "-f", package, "Package", "Version", "Depends"]).stdout
    version = re.search(r"^Version: ([^-\s]+)-", fields, re.M)
    program = os.path.join(root, "usr", PROGRAM)
    shown = Run([program, "--version"]).stdout.strip()
    if "Package: quarrigan" not in fields or not version or not shown.endswith(
            "Version # " + version.group(1)):
        raise SystemExit("FAILED: package fields for a program showing %r:\n%s" % (shown, fields))
    loads = "INTERP" in Run(["readelf", "-lW", program]).stdout
    depends = re.search(r"^Depends: (.*)$", fields, re.M)
    if loads and not (depends and "libc6" in depends.group(1)):
        raise SystemExit("FAILED: the program loads shared libraries, Depends does not name "
                         "libc6:\n" + fields)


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
