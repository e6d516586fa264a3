"""What the tests that run the real program share: a door folder made from the sample files,
and bounded reads from the caller's end of a socket."""
import os
import shutil
import socket
import tempfile
import time

# Every wait on the program is bounded, so that a fault fails the test instead of hanging it.
READ_LIMIT_SECONDS = 20


def sample_door_folder(data, prefix):
    """A fresh folder holding the sample folder's files (not its sub-folders)."""
    folder = tempfile.mkdtemp(prefix=prefix)
    for name in os.listdir(data):
        if os.path.isfile(os.path.join(data, name)):
            shutil.copy(os.path.join(data, name), folder)
    return folder


def write_drop_file(path, lines):
    with open(path, "w", newline="") as drop_file:
        drop_file.write("".join(line + "\r\n" for line in lines))


def read_until(sock: socket.socket, marker, received, deadline=None):
    """Reads on until marker is in what was received; fails at end of file or at the deadline
    (monotonic; the read limit from now unless one is given, for a whole visit's reads)."""
    if deadline is None:
        deadline = time.monotonic() + READ_LIMIT_SECONDS
    while marker not in received:
        left = deadline - time.monotonic()
        if left <= 0:
            raise AssertionError(f"no {marker!r} in time: {received[-200:]!r}")
        sock.settimeout(left)
        chunk = sock.recv(65536)
        if not chunk:
            raise AssertionError(f"connection closed before {marker!r}: {received[-200:]!r}")
        received += chunk
    return received
