"""Shared pieces of the end-to-end scenarios: running nimbal-unzip (natively
or under wine), making archives at test time, and snapshots of folders.

Every scenario script takes the same leading arguments:
    --tool PATH            the built nimbal-unzip
    --wine SCRIPT PREFIX   run it through cmake/wine-run.sh with that prefix
and passes whatever follows to unittest.
"""

import argparse
import hashlib
import os
import pty
import select
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

# Results of the library (unzip32.h) and of the tool itself.
OK = 0
ARCHIVE_MISSING = 11
FORMAT = 12
UNSUPPORTED = 13
PASSWORD = 14
CHECKSUM = 15
UNSAFE_ENTRY = 16
WRITE = 17
ABORTED = 19
USAGE = 2
NOTHING_MATCHED = 6
LIBRARY_UNUSABLE = 3


class Tool:
    """nimbal-unzip as the scenarios run it."""

    def __init__(self, path, wine=None):
        self.path = os.path.abspath(path)
        self.wine = wine  # (script, prefix) or None

    @property
    def windows(self):
        return self.wine is not None

    def host_path(self, path):
        """A Linux path as the tool sees it: wine maps / to Z:, and the
        path takes Windows separators, as the installer hands them over."""
        full = os.path.abspath(path)
        return "Z:" + full.replace("/", "\\") if self.windows else full

    def command(self, args, program=None):
        program = program or self.path
        if self.wine:
            return [self.wine[0], self.wine[1], program] + list(args)
        return [program] + list(args)

    def run(self, args, cwd=None, timeout=120, program=None, env=None):
        """Runs the tool with stdin from /dev/null; returns (status, output)."""
        proc = subprocess.run(self.command(args, program), cwd=cwd, env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=timeout)
        return proc.returncode, proc.stdout.decode("utf-8", "replace")

    def extract(self, archive, dest, *options, password=None, cwd=None):
        """Extracts `archive` into `dest`; a password goes through a file."""
        args = [self.host_path(archive), "-d", self.host_path(dest)] + list(options)
        if password is None:
            return self.run(args, cwd=cwd)
        with tempfile.NamedTemporaryFile("wb", suffix=".pw", delete=False) as f:
            f.write(password.encode("utf-8") + b"\n")
        try:
            return self.run(args + ["--password-file", self.host_path(f.name)], cwd=cwd)
        finally:
            os.remove(f.name)


def parse_arguments():
    """Reads --tool/--wine; returns the Tool and the arguments left for unittest."""
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--tool", required=True)
    parser.add_argument("--wine", nargs=2, metavar=("SCRIPT", "PREFIX"))
    known, rest = parser.parse_known_args()
    return Tool(known.tool, tuple(known.wine) if known.wine else None), rest


def main():
    """Entry of every scenario script."""
    global TOOL
    TOOL, rest = parse_arguments()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


TOOL = None


def seven_zip():
    """The 7-Zip command on this machine, or None."""
    return shutil.which("7z") or shutil.which("7zz")


def make_zip(path, entries, method=zipfile.ZIP_DEFLATED, comment=b""):
    """Writes an archive. `entries` is a list of (name, data) where data is
    bytes, or None for a folder; a (name, data, date_time) triple sets the
    entry's time, and a ZipInfo may stand for the name."""
    with zipfile.ZipFile(path, "w", method) as z:
        z.comment = comment
        for entry in entries:
            name, data = entry[0], entry[1]
            info = name if isinstance(name, zipfile.ZipInfo) else zipfile.ZipInfo(name)
            if len(entry) > 2:
                info.date_time = entry[2]
            info.compress_type = method if data is not None else zipfile.ZIP_STORED
            if data is None:
                info.filename = info.filename.rstrip("/") + "/"
                info.external_attr = 0o40755 << 16 | 0x10
                z.writestr(info, b"")
            else:
                if info.external_attr == 0:
                    info.external_attr = 0o100644 << 16
                z.writestr(info, data)
    return path


def run_on_terminal(argv, replies=(), interrupt_after=None, timeout=60, timed=False,
                    interrupt_twice=False):
    """Runs argv with a pseudo-terminal as stdin, stdout and stderr. Each
    reply (expected text, answer[, before]) is typed once the text has
    appeared since the last answer, after calling `before` if given;
    `interrupt_after` sends SIGINT once that text appears (twice, 20 ms
    apart, with `interrupt_twice`).
    Returns (exit status, everything the terminal showed), and with `timed`
    the seconds from the first SIGINT to the end of the program too."""
    pid, fd = pty.fork()
    if pid == 0:
        try:
            os.execv(argv[0], argv)
        finally:
            os._exit(127)
    output, seen, pending = b"", 0, list(replies)
    interrupted_at = None
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.5)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 65536)
        except OSError:  # the child is gone
            break
        if not chunk:
            break
        output += chunk
        if pending and pending[0][0].encode() in output[seen:]:
            seen = len(output)
            reply = pending.pop(0)
            if len(reply) > 2:
                reply[2]()
            os.write(fd, reply[1].encode() + b"\n")
        if interrupt_after and interrupt_after.encode() in output:
            os.kill(pid, signal.SIGINT)
            interrupted_at = time.monotonic()
            if interrupt_twice:
                time.sleep(0.02)
                os.kill(pid, signal.SIGINT)
            interrupt_after = None
    else:
        os.kill(pid, signal.SIGKILL)
    _, wait_status = os.waitpid(pid, 0)
    ended_at = time.monotonic()
    os.close(fd)
    result = (os.waitstatus_to_exitcode(wait_status), output.decode("utf-8", "replace"))
    if timed:
        return result + (ended_at - interrupted_at if interrupted_at else None,)
    return result


def make_encrypted_zip(path, files, password, kind):
    """An archive made by 7-Zip: kind is ZipCrypto, AES128, AES192 or AES256.
    `files` maps relative names to bytes."""
    source = tempfile.mkdtemp(prefix="nimbal-src-")
    try:
        for name, data in files.items():
            full = os.path.join(source, name)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "wb") as f:
                f.write(data)
        if os.path.exists(path):
            os.remove(path)
        subprocess.run([seven_zip(), "a", "-tzip", "-p" + password, "-mem=" + kind,
                        os.path.abspath(path)] + sorted(files), cwd=source, check=True,
                       stdout=subprocess.DEVNULL)
    finally:
        shutil.rmtree(source)
    return path


def data_offset(archive, name):
    """Where the data of entry `name` starts in the archive file."""
    with zipfile.ZipFile(archive) as z:
        info = z.getinfo(name)
    with open(archive, "rb") as f:
        f.seek(info.header_offset + 26)
        name_length = int.from_bytes(f.read(2), "little")
        extra_length = int.from_bytes(f.read(2), "little")
    return info.header_offset + 30 + name_length + extra_length


def flip_byte(archive, offset):
    with open(archive, "r+b") as f:
        f.seek(offset)
        byte = f.read(1)
        f.seek(offset)
        f.write(bytes([byte[0] ^ 0xFF]))


def rename_entry(archive, old, new):
    """Renames an entry in place: both its headers, same length (for names
    zipfile refuses to write, such as one holding a zero byte)."""
    old_bytes, new_bytes = old.encode("utf-8"), new.encode("utf-8")
    assert len(old_bytes) == len(new_bytes)
    with open(archive, "rb") as f:
        content = f.read()
    assert content.count(old_bytes) == 2, "the name must appear in exactly two headers"
    with open(archive, "wb") as f:
        f.write(content.replace(old_bytes, new_bytes))


def snapshot(root):
    """Everything under root: {relative path: (kind, content or target, mode, mtime)}."""
    found = {}
    for dirpath, dirnames, filenames in os.walk(root):
        for name in dirnames + filenames:
            full = os.path.join(dirpath, name)
            rel = os.path.relpath(full, root).replace(os.sep, "/")
            st = os.lstat(full)
            if stat.S_ISLNK(st.st_mode):
                found[rel] = ("link", os.readlink(full), None, None)
            elif stat.S_ISDIR(st.st_mode):
                found[rel] = ("dir", None, stat.S_IMODE(st.st_mode), None)
            else:
                with open(full, "rb") as f:
                    digest = hashlib.sha256(f.read()).hexdigest()
                found[rel] = ("file", digest, stat.S_IMODE(st.st_mode), st.st_mtime_ns)
    return found


def remove_deep(root):
    """Removes a tree of any depth: folders below the first level are moved
    up to it first, so that no call names a long path (rm -rf takes minutes
    on a few thousand levels)."""
    if not os.path.isdir(root):
        return
    pending, moved = [(root, 0)], 0
    while pending:
        folder, depth = pending[-1]
        if folder is None:
            pending.pop()
            os.rmdir(pending.pop()[0])
            continue
        pending.append((None, None))
        for entry in list(os.scandir(folder)):
            if not entry.is_dir(follow_symlinks=False):
                os.unlink(entry.path)
            elif depth == 0:
                pending.append((entry.path, 1))
            else:
                moved += 1
                up = os.path.join(root, ".up%d" % moved)
                os.rename(entry.path, up)
                pending.append((up, 1))


def write_tree(root, files):
    """Creates files (name -> bytes) under root; returns root."""
    for name, data in files.items():
        full = os.path.join(root, name)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)
    return root


def read_tree(root):
    """{relative name: bytes} of the files under root (folders left out)."""
    files = {}
    for dirpath, _, filenames in os.walk(root):
        for name in filenames:
            full = os.path.join(dirpath, name)
            with open(full, "rb") as f:
                files[os.path.relpath(full, root).replace(os.sep, "/")] = f.read()
    return files


class ScenarioCase(unittest.TestCase):
    """A test case with a private temporary folder, removed afterwards."""

    def setUp(self):
        self.tool = TOOL
        self.top = tempfile.mkdtemp(prefix="nimbal-e2e-")
        self.addCleanup(shutil.rmtree, self.top, True)

    def path(self, *parts):
        return os.path.join(self.top, *parts)

    def folder(self, *parts):
        full = self.path(*parts)
        os.makedirs(full, exist_ok=True)
        return full

    def assertStatus(self, result, status):
        self.assertEqual(result[0], status, "tool said:\n" + result[1])
