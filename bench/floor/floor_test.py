#!/usr/bin/env python3
"""The floor program and the manifests and tree check it is judged by.

Usage: floor_test.py PATH_TO_BENCH_FLOOR
"""
import os
import random
import subprocess
import sys
import tempfile
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import manifest  # noqa: E402

FLOOR = None
FILES = {
    "texte.txt": (b"mise a jour du dossier " * 4000, zipfile.ZIP_DEFLATED),
    "brut/stocke.bin": (bytes(range(256)) * 40, zipfile.ZIP_STORED),
    "vide.txt": (b"", zipfile.ZIP_DEFLATED),
    "dossier/sous dossier/été.dat": (random.Random(3).randbytes(300_000), zipfile.ZIP_DEFLATED),
}


def make_archive(path):
    with zipfile.ZipFile(path, "w") as zf:
        zf.writestr(zipfile.ZipInfo("dossier/"), b"")
        for name, (data, method) in FILES.items():
            # The data starts after the extra field, which the offsets must skip.
            info = zipfile.ZipInfo(name)
            info.compress_type = method
            info.extra = b"\xfe\xca\x04\x00abcd"
            zf.writestr(info, data)


class Floor(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.archive = os.path.join(self.tmp.name, "a.zip")
        make_archive(self.archive)
        self.list = os.path.join(self.tmp.name, "a.tsv")
        manifest.write_cached(manifest.floor_lines(self.archive), self.archive, self.list)

    def tearDown(self):
        self.tmp.cleanup()

    def run_floor(self, listing):
        dest = tempfile.mkdtemp(dir=self.tmp.name)
        done = subprocess.run([FLOOR, self.archive, listing, dest, "2"], capture_output=True,
                              text=True)
        return done, dest

    def test_writes_the_archive_files_and_times_three_phases(self):
        done, dest = self.run_floor(self.list)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(manifest.check(self.archive, dest), [])
        times = dict(pair.split("=") for pair in done.stdout.split())
        self.assertEqual(sorted(times), ["floor_s", "inflate_s", "read_s", "write_s"])
        phases = sum(float(times[k]) for k in ("read_s", "inflate_s", "write_s"))
        self.assertAlmostEqual(float(times["floor_s"]), phases, delta=0.001)

    def test_refuses_what_it_cannot_do_honestly(self):
        with open(self.list) as f:
            good = f.read().splitlines()
        method, offset, compressed, size_name = good[0].split(" ", 3)
        cases = {
            "another method": f"12 {offset} {compressed} {size_name}",
            "past the end": f"{method} {os.path.getsize(self.archive)} {compressed} {size_name}",
            "wrong size": f"{method} {offset} {compressed} 5\ttexte.txt",
            "no name": f"{method} {offset} {compressed} 5",
        }
        for case, line in cases.items():
            with self.subTest(case):
                bad = os.path.join(self.tmp.name, "bad.tsv")
                with open(bad, "w") as f:
                    f.write("\n".join([line] + good[1:]) + "\n")
                done, _ = self.run_floor(bad)
                self.assertEqual(done.returncode, 1, done.stdout)
                self.assertIn("bench_floor:", done.stderr)


class TreeCheck(unittest.TestCase):
    """A check that passes on a wrong tree would make any floor look honest."""

    def test_finds_every_kind_of_difference(self):
        def flip_first_byte(path):
            with open(path, "r+b") as f:
                first = f.read(1)
                f.seek(0)
                f.write(bytes([first[0] ^ 1]))

        def append_byte(path):
            with open(path, "ab") as f:
                f.write(b"x")

        cases = {
            "CRC-32 differs": flip_first_byte,
            "size differs": append_byte,
            "missing": os.remove,
            "not in the archive": lambda p: open(p + ".en-trop", "w").close(),
        }
        for expected, damage in cases.items():
            with self.subTest(expected), tempfile.TemporaryDirectory() as tmp:
                archive = os.path.join(tmp, "a.zip")
                make_archive(archive)
                dest = os.path.join(tmp, "out")
                with zipfile.ZipFile(archive) as zf:
                    zf.extractall(dest)
                self.assertEqual(manifest.check(archive, dest), [])
                damage(os.path.join(dest, "texte.txt"))
                problems = manifest.check(archive, dest)
                self.assertEqual(len(problems), 1, problems)
                self.assertTrue(problems[0].startswith(expected), problems)

    def test_bare_loop_list_names_parents_first_and_sizes(self):
        with tempfile.TemporaryDirectory() as tmp:
            archive = os.path.join(tmp, "a.zip")
            make_archive(archive)
            lines = list(manifest.bare_lines(archive))
        folders = [line[2:] for line in lines if line.startswith("D\t")]
        self.assertEqual(folders, ["brut", "dossier", "dossier/sous dossier"])
        self.assertEqual(lines[:3], [f"D\t{f}" for f in folders])
        self.assertIn("F\t300000\tdossier/sous dossier/été.dat", lines)
        self.assertIn("F\t0\tvide.txt", lines)


if __name__ == "__main__":
    FLOOR = os.path.abspath(sys.argv.pop(1))
    unittest.main()
