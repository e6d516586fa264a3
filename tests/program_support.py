"""What the tests that run the real program share: a door folder made from the sample files,
bounded reads from the caller's end of a connection and bounded waits for the program's end,
and the running of the case named on the command line."""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

# Every wait on the program is bounded, so that a fault fails the test instead of hanging it.
READ_LIMIT_SECONDS = 20

# A remote caller's CALLINFO.BBS by line number; its other lines of the 35 are empty.
CALLER_INFO = {1: "JOHN DOE", 2: "0", 3: "Springfield", 4: "10", 5: "45", 6: "COLOR",
               7: "SECRET", 10: "14:29", 29: "COM1"}


def sample_door_folder(data, prefix):
    """A fresh folder holding the sample folder's files (not its sub-folders)."""
    folder = tempfile.mkdtemp(prefix=prefix)
    for name in os.listdir(data):
        if os.path.isfile(os.path.join(data, name)):
            shutil.copy(os.path.join(data, name), folder)
    return folder


def write_drop_file(path, lines):
    """The lines, each ended by CR LF, in the board's code page."""
    with open(path, "w", newline="", encoding="cp437") as drop_file:
        drop_file.write("".join(line + "\r\n" for line in lines))


def callinfo_lines(changes=None):
    """The remote caller's CALLINFO.BBS, with the lines in changes (by number) put in."""
    info = {**CALLER_INFO, **(changes or {})}
    return [info.get(number, "") for number in range(1, 36)]


def caller_door_folder(data, prefix, changes=None):
    """A sample door folder with the remote caller's CALLINFO.BBS in it."""
    folder = sample_door_folder(data, prefix)
    write_drop_file(os.path.join(folder, "CALLINFO.BBS"), callinfo_lines(changes))
    return folder


def read_descriptor(fd, until, received=b"", deadline=None, awaited=None):
    """Reads what the far end of fd (a socket, a pipe or a pseudo-terminal's master) sends
    until until(received) holds, and returns all received; with until None, up to the far
    end's close (which a pseudo-terminal's master reports as EIO). Fails at the deadline
    (monotonic; the read limit from now unless one is given, for a whole visit's reads) and
    at a close that comes before until holds; awaited names what was waited for."""
    if deadline is None:
        deadline = time.monotonic() + READ_LIMIT_SECONDS
    if awaited is None:
        awaited = "close of the line" if until is None else "awaited text"
    while until is None or not until(received):
        left = deadline - time.monotonic()
        if left <= 0:
            raise AssertionError(f"no {awaited} in time: {received[-200:]!r}")
        ready, _, _ = select.select([fd], [], [], left)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 65536)
        except BlockingIOError:
            continue
        except OSError:  # EIO: a pseudo-terminal whose other side has gone
            chunk = b""
        if not chunk:
            if until is None:
                return received
            raise AssertionError(f"the line closed before {awaited}: {received[-200:]!r}")
        received += chunk
    return received


def read_until(line, marker, received, deadline=None):
    """Reads on from a socket or a descriptor until marker is in what was received (see
    read_descriptor)."""
    fd = line if isinstance(line, int) else line.fileno()
    return read_descriptor(fd, lambda so_far: marker in so_far, received, deadline, repr(marker))


def read_to_end(line, received=b"", deadline=None):
    """Reads from a socket or a descriptor until the far end closes it (see read_descriptor)."""
    fd = line if isinstance(line, int) else line.fileno()
    return read_descriptor(fd, None, received, deadline)


def run(program, folder, *arguments, limit=READ_LIMIT_SECONDS):
    """The program run to its end in folder, as a sysop or a script runs it; a run past limit
    seconds is killed and has no status (None)."""
    try:
        return subprocess.run([program, *arguments], cwd=folder, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=limit)
    except subprocess.TimeoutExpired as expired:
        return subprocess.CompletedProcess(expired.cmd, None, expired.stdout or b"",
                                           expired.stderr or b"")


def ended(child, limit=READ_LIMIT_SECONDS):
    """The child's exit status once it ends; a child still running after limit seconds is
    killed, and None returned."""
    try:
        return child.wait(timeout=limit)
    except subprocess.TimeoutExpired:
        child.kill()
        child.wait()
        return None


def wait_exit(child, what, limit=READ_LIMIT_SECONDS):
    """The child's exit status; one that does not end within limit seconds fails the test,
    said to have been awaited after what."""
    status = ended(child, limit)
    if status is None:
        raise AssertionError(f"the program did not end after {what}")
    return status


def finish_visit(child, caller, limit):
    """Hangs up the caller's socket and waits for the door: its exit status ("killed" when it
    did not end within limit seconds) and what it wrote on standard error."""
    caller.close()
    status = ended(child, limit)
    errors = child.stderr.read().decode(errors="replace")
    child.stderr.close()
    return ("killed" if status is None else status), errors


def snapshot(folder):
    """Every file's contents and modification time under folder, to show that nothing
    changed it."""
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            if not os.path.isfile(path):
                continue  # a running visit's console socket
            with open(path, "rb") as data:
                files[os.path.relpath(path, folder)] = (data.read(), os.stat(path).st_mtime_ns)
    return files


def expect_no_temporaries(folder, failures):
    """No replacement left a temporary file in folder."""
    leftovers = [name for name in os.listdir(folder) if ".tmp" in name]
    if leftovers:
        failures.append(f"temporary files left: {leftovers}")


def stop(child):
    """Kills the child if it still runs, in a test's clean-up."""
    if child.poll() is None:
        child.kill()
        child.wait()


class Skipped(Exception):
    """A case that cannot run on this machine; the message says what is missing."""


# The exit status CTest takes for a skipped test.
SKIPPED = 77


def report(failures, passed):
    """Prints each failure, or what passed when there is none; returns the exit status."""
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        return 1
    print(passed)
    return 0


def run_case(cases, with_data=True, default=None):
    """Runs the case that the command line names: PROGRAM DATA_FOLDER CASE (or PROGRAM CASE
    without with_data; the default case when none is named). A case "kind=N" runs
    cases[kind] with the number N after the other arguments. A case returns its failures and
    what it showed when there are none (or nothing); an AssertionError it raises is one
    failure, Skipped skips it. Returns the exit status: 0 passed, 1 failed, 2 an unknown case,
    SKIPPED."""
    program = os.path.abspath(sys.argv[1])
    arguments = [program, sys.argv[2]] if with_data else [program]
    case = sys.argv[len(arguments) + 1] if len(sys.argv) > len(arguments) + 1 else default
    kind, equals, number = (case or "").partition("=")
    if kind not in cases or (equals and not number.isdigit()):
        print(f"unknown case {case!r}")
        return 2
    if equals:
        arguments.append(int(number))
    try:
        outcome = cases[kind](*arguments)
    except Skipped as skipped:
        print(f"skipped: {skipped}")
        return SKIPPED
    except AssertionError as failure:
        outcome = [str(failure)], ""
    return report(*(outcome or ([], "passed")))
