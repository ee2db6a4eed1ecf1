#!/usr/bin/env python3
"""nimbal-unzip on a terminal (a pseudo-terminal): the progress line, the
masked password prompt, overwrite questions, and Ctrl-C. Linux only."""

import os
import sys
import zipfile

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

    def large_archive(self, small_before=0):
        """Small entries, then one stored entry of 200 MB: stored is the
        fastest to write, so the one a stop has the least time to catch."""
        path = self.path("large%d.zip" % small_before)
        chunk = os.urandom(1 << 20)
        with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as z:
            for i in range(small_before):
                z.writestr("small%d.txt" % i, b"small\n")
            with z.open("large.bin", "w", force_zip64=True) as f:
                for _ in range(200):
                    f.write(chunk)
        return path

    def test_ctrl_c_at_any_moment_leaves_the_destination_as_it_was(self):
        many = support.make_zip(self.path("many.zip"),
                                [("f%04d.bin" % i, os.urandom(20000)) for i in range(1500)])
        # (label, archive, text after which Ctrl-C is sent): the line that
        # announces the large entry, or the second of many small ones.
        rows = [
            ("during the only entry", self.large_archive(), "Fichier 1 sur 1,"),
            ("during the last entry", self.large_archive(small_before=3), "Fichier 4 sur 4,"),
            ("between entries", many, "Fichier 2 "),
        ]
        for label, archive, after in rows:
            with self.subTest(label):
                # A quiet machine may stage a whole entry before the signal
                # lands: the run then completes, as it must past the commit
                # point, and is tried again.
                for attempt in range(3):
                    support.remove_deep(self.dest)
                    support.write_tree(self.dest, {"keep.txt": b"kept\n", "large.bin": b"old\n"})
                    before = support.snapshot(self.dest)
                    status, output, seconds = support.run_on_terminal(
                        [self.tool.path, archive, "-d", self.dest], interrupt_after=after,
                        timed=True)
                    if status != support.OK:
                        break
                    self.assertIn("point de non-retour", output)
                else:
                    self.skipTest("%s: every run ended before the signal" % label)
                self.assertEqual(status, support.ABORTED, output)
                self.assertIn("rien n'a été modifié", output)
                self.assertEqual(support.snapshot(self.dest), before)
                self.assertLess(seconds, 5, output)
                print("%s: %.3f s from Ctrl-C to exit" % (label, seconds), file=sys.stderr)

    def test_second_ctrl_c_leaves_the_clean_up_to_the_next_run(self):
        support.write_tree(self.dest, {"keep.txt": b"kept\n"})
        before = support.snapshot(self.dest)
        archive = self.large_archive()
        status, output = support.run_on_terminal(
            [self.tool.path, archive, "-d", self.dest], interrupt_after="Fichier 1 sur 1,",
            interrupt_twice=True)
        if status == support.ABORTED:
            self.skipTest("the first Ctrl-C had ended the run before the second came")
        if status == support.OK:
            self.skipTest("the run ended before the signals came")
        self.assertEqual(status, 130, output)
        self.assertIn("La prochaine extraction dans ce dossier finira le nettoyage", output)
        # The first one may have finished rolling back before the second came.
        left_behind = os.path.exists(os.path.join(self.dest, ".nimbal-unzip.journal"))
        small = support.make_zip(self.path("small.zip"), [("new.txt", b"new\n")])
        status, output = self.tool.extract(small, self.dest)
        self.assertEqual(status, support.OK, output)
        self.assertEqual("Une extraction interrompue auparavant a été annulée" in output,
                         left_behind, output)
        after = support.snapshot(self.dest)
        self.assertEqual(after.pop("new.txt")[0], "file")
        self.assertEqual(after, before)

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
