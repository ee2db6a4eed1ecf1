#!/usr/bin/env python3
"""Each option of nimbal-unzip, end to end through the library."""

import os
import shutil
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scenario_support as support  # noqa: E402

ENTRY_TIME = (2020, 6, 1, 12, 0, 0)
OLD_TIME = time.mktime((2010, 1, 1, 0, 0, 0, 0, 0, -1))
NEW_TIME = time.mktime((2030, 1, 1, 0, 0, 0, 0, 0, -1))

ARCHIVE_FILES = {
    "top.txt": b"top from the archive\n",
    "sub/a.txt": b"a from the archive\n",
    "sub/deeper/b.log": b"b from the archive\n" * 50,
    "Readme.TXT": b"readme\n",
}


class Options(support.ScenarioCase):
    def setUp(self):
        super().setUp()
        entries = [("sub/", None), ("sub/deeper/", None)]
        entries += [(name, data, ENTRY_TIME) for name, data in ARCHIVE_FILES.items()]
        self.archive = support.make_zip(self.path("a.zip"), entries,
                                        comment="Commentaire de l'archive".encode())
        self.dest = self.folder("dest")

    def existing(self, files, mtime=None):
        support.write_tree(self.dest, files)
        if mtime is not None:
            for name in files:
                os.utime(os.path.join(self.dest, name), (mtime, mtime))

    def test_default_extracts_every_entry_and_overwrites(self):
        self.existing({"top.txt": b"old top\n", "mine.txt": b"not in the archive\n"})
        status = self.tool.extract(self.archive, self.dest)
        self.assertStatus(status, support.OK)
        self.assertEqual(support.read_tree(self.dest),
                         dict(ARCHIVE_FILES, **{"mine.txt": b"not in the archive\n"}))
        self.assertTrue(os.path.isdir(os.path.join(self.dest, "sub", "deeper")))

    def test_flat_drops_the_folders(self):
        self.assertStatus(self.tool.extract(self.archive, self.dest, "--flat"), support.OK)
        self.assertEqual(support.read_tree(self.dest),
                         {os.path.basename(n): d for n, d in ARCHIVE_FILES.items()})
        self.assertEqual(sorted(os.listdir(self.dest)), sorted(os.path.basename(n)
                                                               for n in ARCHIVE_FILES))

    def test_list_shows_every_entry_and_writes_nothing(self):
        status, output = self.tool.run([self.tool.host_path(self.archive), "--list"])
        self.assertEqual(status, support.OK, output)
        for name in ARCHIVE_FILES:
            self.assertIn(name, output)
        self.assertIn("2020-06-01 12:00", output)
        self.assertEqual(os.listdir(self.dest), [])

    def test_test_reads_everything_writes_nothing_and_finds_damage(self):
        status, output = self.tool.run([self.tool.host_path(self.archive), "--test"])
        self.assertEqual(status, support.OK, output)
        stored = support.make_zip(self.path("s.zip"), [("x.bin", b"x" * 1000)],
                                  method=zipfile.ZIP_STORED)
        support.flip_byte(stored, support.data_offset(stored, "x.bin") + 500)
        status, output = self.tool.run([self.tool.host_path(stored), "--test"])
        self.assertEqual(status, support.CHECKSUM, output)
        self.assertEqual(os.listdir(self.dest), [])

    def test_newer_and_only_newer_compare_times(self):
        # top.txt older than the entry, sub/a.txt newer, the rest missing.
        rows = [
            ("--newer", {"top.txt": ARCHIVE_FILES["top.txt"], "sub/a.txt": b"newer\n",
                         "sub/deeper/b.log": ARCHIVE_FILES["sub/deeper/b.log"],
                         "Readme.TXT": ARCHIVE_FILES["Readme.TXT"]}),
            ("--only-newer", {"top.txt": ARCHIVE_FILES["top.txt"], "sub/a.txt": b"newer\n"}),
        ]
        for option, expected in rows:
            with self.subTest(option=option):
                shutil.rmtree(self.dest)
                os.makedirs(self.dest)
                self.existing({"top.txt": b"older\n"}, OLD_TIME)
                self.existing({"sub/a.txt": b"newer\n"}, NEW_TIME)
                self.assertStatus(self.tool.extract(self.archive, self.dest, option), support.OK)
                self.assertEqual(support.read_tree(self.dest), expected)

    def test_no_overwrite_and_ask_without_terminal_keep_existing_files(self):
        for option in ("--no-overwrite", "--ask"):
            with self.subTest(option=option):
                shutil.rmtree(self.dest)
                os.makedirs(self.dest)
                self.existing({"top.txt": b"mine\n"})
                self.assertStatus(self.tool.extract(self.archive, self.dest, option), support.OK)
                expected = dict(ARCHIVE_FILES, **{"top.txt": b"mine\n"})
                self.assertEqual(support.read_tree(self.dest), expected)

    def test_include_and_exclude_patterns(self):
        rows = [
            (["--include", "sub/*"], {"sub/a.txt", "sub/deeper/b.log"}),
            (["--include", "*.txt", "--exclude", "sub/*"], {"top.txt"}),
            (["--include", "?op.[st]xt"], {"top.txt"}),
            (["--exclude", "*.log", "--exclude", "top*"], {"sub/a.txt", "Readme.TXT"}),
            (["--include", "*.txt"], {"top.txt", "sub/a.txt"}),
            (["--include", "*.txt", "--ignore-case"], {"top.txt", "sub/a.txt", "Readme.TXT"}),
        ]
        for options, names in rows:
            with self.subTest(options=options):
                shutil.rmtree(self.dest)
                os.makedirs(self.dest)
                self.assertStatus(self.tool.extract(self.archive, self.dest, *options),
                                  support.OK)
                self.assertEqual(set(support.read_tree(self.dest)), names)

    def test_comment_quiet_and_verbose_output(self):
        status, output = self.tool.extract(self.archive, self.folder("c"), "--comment")
        self.assertEqual(status, support.OK, output)
        self.assertIn("Commentaire de l'archive", output)
        status, output = self.tool.extract(self.archive, self.folder("q"), "--quiet")
        self.assertEqual((status, output), (support.OK, ""))
        status, output = self.tool.extract(self.archive, self.folder("v"), "--verbose")
        self.assertEqual(status, support.OK, output)
        for name in ARCHIVE_FILES:
            self.assertIn(name, output)

    def test_archive_pattern_extracts_every_match(self):
        second = support.make_zip(self.path("a2.zip"), [("second.txt", b"2\n")])
        self.assertTrue(os.path.exists(second))
        status = self.tool.extract(self.path("a?.zip"), self.dest)
        self.assertStatus(status, support.OK)
        self.assertEqual(support.read_tree(self.dest), {"second.txt": b"2\n"})
        status = self.tool.extract(self.path("a*.zip"), self.dest)
        self.assertStatus(status, support.OK)
        self.assertEqual(support.read_tree(self.dest), dict(ARCHIVE_FILES, **{"second.txt": b"2\n"}))

    def test_accented_paths_and_names(self):
        # The command line is Unicode; the library gets the paths in its own
        # encoding (the ANSI code page on Windows, which holds these letters).
        archive = support.make_zip(self.path("mise à jour.zip"),
                                   [("données/été.txt", b"chaud\n")])
        dest = self.folder("répertoire cible")
        self.assertStatus(self.tool.extract(archive, dest), support.OK)
        self.assertEqual(support.read_tree(dest), {"données/été.txt": b"chaud\n"})

    def test_missing_archive_and_not_a_zip(self):
        self.assertStatus(self.tool.extract(self.path("none.zip"), self.dest),
                          support.ARCHIVE_MISSING)
        with open(self.path("text.zip"), "wb") as f:
            f.write(b"this is not an archive\n" * 10)
        self.assertStatus(self.tool.extract(self.path("text.zip"), self.dest), support.FORMAT)
        self.assertEqual(os.listdir(self.dest), [])

    def test_help_and_usage_errors(self):
        status, output = self.tool.run(["--help"])
        self.assertEqual(status, 0)
        self.assertIn("--password-file", output)
        for args in ([], [self.archive], [self.archive, "-d", self.dest, "--bogus"],
                     [self.archive, "-d", self.dest, "--newer", "--only-newer"]):
            with self.subTest(args=args):
                status, output = self.tool.run(args)
                self.assertEqual(status, support.USAGE, output)
                self.assertIn("--help", output)

    def test_a_missing_library_is_its_own_failure(self):
        lonely = self.folder("lonely")
        program = os.path.join(lonely, os.path.basename(self.tool.path))
        shutil.copy2(self.tool.path, program)
        status, output = self.tool.run([self.tool.host_path(self.archive), "-d",
                                        self.tool.host_path(self.dest)], program=program)
        self.assertEqual(status, support.LIBRARY_UNUSABLE, output)
        self.assertIn("unzip32", output)
        self.assertEqual(os.listdir(self.dest), [])


if __name__ == "__main__":
    support.main()
