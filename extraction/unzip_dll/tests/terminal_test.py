#!/usr/bin/env python3
"""nimbal-unzip on a terminal (a pseudo-terminal): the progress line, the
masked password prompt, overwrite questions, and Ctrl-C. Linux only."""

import os
import pty
import select
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scenario_support as support  # noqa: E402


def run_on_terminal(argv, replies=(), interrupt_after=None, timeout=60):
    """Runs argv with a pseudo-terminal as stdin, stdout and stderr. Each
    reply (expected text, answer) is typed once the text has appeared since
    the last answer; `interrupt_after` sends SIGINT once that text appears.
    Returns (exit status, everything the terminal showed)."""
    pid, fd = pty.fork()
    if pid == 0:
        try:
            os.execv(argv[0], argv)
        finally:
            os._exit(127)
    output, seen, pending = b"", 0, list(replies)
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
            os.write(fd, pending.pop(0)[1].encode() + b"\n")
        if interrupt_after and interrupt_after.encode() in output:
            os.kill(pid, signal.SIGINT)
            interrupt_after = None
    else:
        os.kill(pid, signal.SIGKILL)
    _, wait_status = os.waitpid(pid, 0)
    os.close(fd)
    return os.waitstatus_to_exitcode(wait_status), output.decode("utf-8", "replace")


class Terminal(support.ScenarioCase):
    def setUp(self):
        super().setUp()
        if self.tool.windows:
            self.skipTest("pseudo-terminals are a Linux matter")
        self.dest = self.folder("dest")

    def run_tool(self, *args, **kwargs):
        return run_on_terminal([self.tool.path] + list(args), **kwargs)

    def test_progress_line_on_a_terminal_only(self):
        files = [("f%d.txt" % i, b"x" * 3000) for i in range(3)] + [("d/", None)]
        archive = support.make_zip(self.path("a.zip"), files)
        status, output = self.run_tool(archive, "-d", self.dest)
        self.assertEqual(status, support.OK, output)
        self.assertIn("Fichier 3 sur 3", output)  # folders are not counted
        status, output = self.tool.extract(archive, self.folder("piped"))
        self.assertEqual(status, support.OK, output)
        self.assertNotIn("Fichier ", output)

    def encrypted(self):
        if support.seven_zip() is None:
            self.skipTest("7-Zip is not installed")
        return support.make_encrypted_zip(self.path("e.zip"), {"a.txt": b"secret data\n"},
                                          "typed-secret", "AES256")

    def test_typed_password_is_not_echoed(self):
        status, output = self.run_tool(self.encrypted(), "-d", self.dest,
                                       replies=[("Mot de passe", "typed-secret")])
        self.assertEqual(status, support.OK, output)
        self.assertNotIn("typed-secret", output)
        self.assertEqual(support.read_tree(self.dest), {"a.txt": b"secret data\n"})

    def test_wrong_then_empty_password_declines(self):
        status, output = self.run_tool(self.encrypted(), "-d", self.dest,
                                       replies=[("Mot de passe", "wrong"), ("Mot de passe", "")])
        self.assertEqual(status, support.PASSWORD, output)
        self.assertEqual(os.listdir(self.dest), [])

    def test_ask_before_replacing(self):
        archive = support.make_zip(self.path("a.zip"), [("a.txt", b"new a\n"),
                                                       ("b.txt", b"new b\n")])
        rows = [
            (["n", "o"], {"a.txt": b"old a\n", "b.txt": b"new b\n"}),
            (["t"], {"a.txt": b"new a\n", "b.txt": b"new b\n"}),
            (["c"], {"a.txt": b"old a\n", "b.txt": b"old b\n"}),
        ]
        for answers, expected in rows:
            with self.subTest(answers=answers):
                support.write_tree(self.dest, {"a.txt": b"old a\n", "b.txt": b"old b\n"})
                replies = [("Remplacer", answer) for answer in answers]
                status, output = self.run_tool(archive, "-d", self.dest, "--ask", replies=replies)
                self.assertEqual(status, support.OK, output)
                self.assertEqual(support.read_tree(self.dest), expected)

    def test_ctrl_c_cancels_the_whole_extraction(self):
        support.write_tree(self.dest, {"keep.txt": b"kept\n"})
        before = support.snapshot(self.dest)
        files = [("f%04d.bin" % i, os.urandom(20000)) for i in range(1500)]
        archive = support.make_zip(self.path("big.zip"), files)
        status, output = self.run_tool(archive, "-d", self.dest, interrupt_after="Fichier 2 ")
        if status == support.OK:
            self.skipTest("the extraction ended before Ctrl-C reached it")
        self.assertEqual(status, support.ABORTED, output)
        self.assertEqual(support.snapshot(self.dest), before)


if __name__ == "__main__":
    support.main()
