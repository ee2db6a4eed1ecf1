#!/usr/bin/env python3
"""All or nothing: an extraction that fails anywhere leaves an existing
installation exactly as it was, byte for byte, times and modes included."""

import os
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scenario_support as support  # noqa: E402

INSTALLED = {
    "app.exe": b"old program\n" * 100,
    "lib/core.dll": b"old library\n" * 100,
    "data/settings.ini": b"[old]\n",
    "data/keep.txt": b"not in the archive\n",
}

# Replaces two files, adds files and folders; the failing entry comes last.
UPDATE = [
    ("app.exe", b"new program\n" * 200),
    ("lib/core.dll", b"new library\n" * 200),
    ("lib/new/extra.dll", b"new folder, new file\n"),
    ("docs/", None),
    ("docs/readme.txt", b"new\n"),
]


class Rollback(support.ScenarioCase):
    def setUp(self):
        super().setUp()
        self.dest = support.write_tree(self.folder("install"), INSTALLED)
        os.utime(os.path.join(self.dest, "app.exe"), (1_000_000_000, 1_000_000_000))
        self.before = support.snapshot(self.dest)

    def assertUnchanged(self, status, output, expected_status):
        self.assertEqual(status, expected_status, output)
        self.assertEqual(support.snapshot(self.dest), self.before)
        leftovers = [n for n in os.listdir(self.top) if n != "install" and not n.endswith(".zip")]
        self.assertEqual(leftovers, [], "left beside the installation")

    def test_checksum_error_in_the_last_entry(self):
        archive = support.make_zip(self.path("u.zip"), UPDATE + [("zz-last.bin", b"z" * 4096)],
                                   method=zipfile.ZIP_STORED)
        support.flip_byte(archive, support.data_offset(archive, "zz-last.bin") + 4000)
        status, output = self.tool.extract(archive, self.dest)
        self.assertUnchanged(status, output, support.CHECKSUM)

    def test_damaged_deflate_stream_in_the_last_entry(self):
        archive = support.make_zip(self.path("u.zip"),
                                   UPDATE + [("zz-last.txt", os.urandom(3000).hex().encode())])
        support.flip_byte(archive, support.data_offset(archive, "zz-last.txt") + 100)
        status, output = self.tool.extract(archive, self.dest)
        self.assertNotEqual(status, support.OK, output)
        self.assertUnchanged(status, output, status)

    def test_declined_password(self):
        if support.seven_zip() is None:
            self.skipTest("7-Zip is not installed")
        files = {name: data for name, data in UPDATE if data is not None}
        archive = support.make_encrypted_zip(self.path("u.zip"), files, "secret", "ZipCrypto")
        # No password file and no terminal: the tool declines.
        status, output = self.tool.extract(archive, self.dest)
        self.assertUnchanged(status, output, support.PASSWORD)

    def test_an_entry_that_cannot_be_placed(self):
        # data/settings.ini is a file here and a folder in the archive, with
        # a file inside; a non-empty folder cannot become a file either.
        archive = support.make_zip(self.path("u.zip"), UPDATE + [
            ("data/settings.ini/inner.txt", b"x\n")])
        status, output = self.tool.extract(archive, self.dest)
        self.assertNotEqual(status, support.OK, output)
        self.assertUnchanged(status, output, status)

        # A file where a folder holding other files stands.
        archive = support.make_zip(self.path("v.zip"), UPDATE + [("data", b"a file\n")])
        status, output = self.tool.extract(archive, self.dest)
        self.assertNotEqual(status, support.OK, output)
        self.assertUnchanged(status, output, status)

    def test_success_after_failures_changes_exactly_what_the_archive_holds(self):
        archive = support.make_zip(self.path("u.zip"), UPDATE)
        self.assertStatus(self.tool.extract(archive, self.dest), support.OK)
        expected = dict(INSTALLED)
        expected.update({name: data for name, data in UPDATE if data is not None})
        self.assertEqual(support.read_tree(self.dest), expected)
        self.assertTrue(os.path.isdir(os.path.join(self.dest, "docs")))


if __name__ == "__main__":
    support.main()
