#!/usr/bin/env python3
"""Hostile archives: names and links that would write outside the
destination, or that the system would misread, are refused before anything
is written; nothing is rewritten into a safe name."""

import os
import re
import shutil
import stat
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scenario_support as support  # noqa: E402

# (label, name as stored); every one must be refused on every system.
COMMON = [
    ("absolute", "/abs.txt"),
    ("dot-dot", "../up.txt"),
    ("dot-dot deeper", "a/../../up.txt"),
    ("dot-dot at the end", "a/.."),
    ("backslash dot-dot", "..\\up.txt"),
    ("backslash dot-dot deeper", "a\\..\\..\\up.txt"),
    ("drive letter", "C:/drive.txt"),
    ("drive letter relative", "C:drive.txt"),
    ("UNC", "\\\\server\\share\\unc.txt"),
    ("UNC with slashes", "//server/share/unc.txt"),
    ("control character", "bell\x07.txt"),
    ("line end", "two\nlines.txt"),
    ("escape", "esc\x1b[31m.txt"),
    ("zero byte", "zero\x00.txt"),
]

# Names only Windows misreads.
WINDOWS_ONLY = [
    ("alternate data stream", "file.txt:stream"),
    ("device", "CON"),
    ("device with extension", "nul.txt"),
    ("device in a folder", "sub/aux.c"),
    ("numbered device", "COM1"),
    ("numbered device, any case", "lpt9.log"),
    ("trailing dot", "name."),
    ("trailing space", "name "),
]

GOOD = ("good.txt", b"a harmless file\n")


class HostileNames(support.ScenarioCase):
    def hostile_archive(self, name):
        """A good entry first, then the hostile one. A zero byte cannot be
        written by zipfile: a stand-in of the same length is patched."""
        path = self.path("hostile.zip")
        stand_in = name.replace("\x00", "#")
        support.make_zip(path, [GOOD, (stand_in, b"should never land\n")])
        if stand_in != name:
            support.rename_entry(path, stand_in, name)
        return path

    def assertRefused(self, name):
        archive = self.hostile_archive(name)
        work = self.folder("work")
        dest = self.folder("work", "dest")
        escape = name if name.startswith("/") and not os.path.lexists(name) else None
        status, output = self.tool.extract(archive, dest, cwd=work)
        if escape and os.path.lexists(escape):
            os.remove(escape)
            self.fail("wrote at the absolute path " + escape)
        self.assertEqual(status, support.UNSAFE_ENTRY, output)
        self.assertEqual(os.listdir(dest), [], "wrote into the destination")
        self.assertEqual(os.listdir(work), ["dest"], "wrote beside the destination")
        base = os.path.basename(name.replace("\\", "/"))
        shown = re.split(r"[^!-~]", base)[0]  # its first run of printable characters
        if shown and shown != "..":
            self.assertIn(shown[:4], output, "the message does not name the entry")

    def test_refused_everywhere(self):
        for label, name in COMMON:
            with self.subTest(label):
                self.assertRefused(name)
                self.tearDown_work()

    def test_refused_on_windows(self):
        if not self.tool.windows:
            self.skipTest("names that only Windows misreads")
        for label, name in WINDOWS_ONLY:
            with self.subTest(label):
                self.assertRefused(name)
                self.tearDown_work()

    def tearDown_work(self):
        shutil.rmtree(self.path("work"), ignore_errors=True)

    def test_duplicate_names_are_refused(self):
        archive = self.path("dup.zip")
        with zipfile.ZipFile(archive, "w") as z:
            z.writestr("same.txt", b"first\n")
            z.writestr(zipfile.ZipInfo("same.txt"), b"second\n")
        dest = self.folder("dest")
        status, output = self.tool.extract(archive, dest)
        self.assertNotEqual(status, support.OK, output)
        self.assertEqual(os.listdir(dest), [])

    def test_names_differing_in_case_only(self):
        archive = support.make_zip(self.path("case.zip"), [("Name.txt", b"upper\n"),
                                                           ("name.txt", b"lower\n")])
        dest = self.folder("dest")
        status, output = self.tool.extract(archive, dest)
        if self.tool.windows:
            # One file on Windows: a duplicate, said so.
            self.assertNotEqual(status, support.OK, output)
            self.assertEqual(os.listdir(dest), [])
        else:
            self.assertEqual(status, support.OK, output)
            self.assertEqual(support.read_tree(dest), {"Name.txt": b"upper\n",
                                                       "name.txt": b"lower\n"})


def symlink_entry(name, target):
    info = zipfile.ZipInfo(name)
    info.create_system = 3
    info.external_attr = (stat.S_IFLNK | 0o777) << 16
    return (info, target.encode())


class Links(support.ScenarioCase):
    def setUp(self):
        super().setUp()
        if self.tool.windows:
            self.skipTest("symbolic links are extracted on Linux only")

    def test_link_leaving_the_destination_is_refused(self):
        for target in ("../outside", "/etc", "in/../../outside", "a/../.."):
            with self.subTest(target=target):
                archive = support.make_zip(self.path("l.zip"),
                                           [GOOD, symlink_entry("link", target)])
                work = self.folder("w-" + str(abs(hash(target))))
                dest = self.folder(work, "dest")
                status, output = self.tool.extract(archive, dest, cwd=work)
                self.assertEqual(status, support.UNSAFE_ENTRY, output)
                self.assertEqual(os.listdir(dest), [])

    def test_link_inside_the_destination_is_made(self):
        archive = support.make_zip(self.path("l.zip"), [("dir/", None), GOOD,
                                                        symlink_entry("dir/link", "../good.txt")])
        dest = self.folder("dest")
        self.assertStatus(self.tool.extract(archive, dest), support.OK)
        self.assertEqual(os.readlink(os.path.join(dest, "dir", "link")), "../good.txt")

    def test_no_write_through_a_link_from_the_archive(self):
        # A link inside, then a file "through" it: the file would land
        # outside if the link were followed.
        outside = self.folder("outside")
        archive = support.make_zip(self.path("l.zip"), [
            symlink_entry("escape", outside),
            ("escape/planted.txt", b"planted\n")])
        dest = self.folder("dest")
        status, output = self.tool.extract(archive, dest)
        self.assertNotEqual(status, support.OK, output)
        self.assertEqual(os.listdir(outside), [])
        self.assertEqual(os.listdir(dest), [])

    def test_no_write_through_a_link_already_in_the_destination(self):
        outside = self.folder("outside")
        dest = self.folder("dest")
        os.symlink(outside, os.path.join(dest, "sub"))
        archive = support.make_zip(self.path("a.zip"), [GOOD, ("sub/planted.txt", b"x\n")])
        status, output = self.tool.extract(archive, dest)
        self.assertNotEqual(status, support.OK, output)
        self.assertEqual(os.listdir(outside), [])
        self.assertEqual(sorted(os.listdir(dest)), ["sub"])
        self.assertTrue(os.path.islink(os.path.join(dest, "sub")))


if __name__ == "__main__":
    support.main()
