#!/usr/bin/env python3
"""nimbal-unzip on a terminal (a pseudo-terminal): the progress line, the
masked password prompt, overwrite questions, and Ctrl-C. Linux only."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scenario_support as support  # noqa: E402


class Terminal(support.ScenarioCase):
    def setUp(self):
        super().setUp()
        if self.tool.windows:
            self.skipTest("pseudo-terminals are a Linux matter")
        self.dest = self.folder("dest")

    def run_tool(self, *args, **kwargs):
        return support.run_on_terminal([self.tool.path] + list(args), **kwargs)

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
