#!/usr/bin/env python3
"""A kill at a random moment of an update over an existing installation:
afterwards every file is wholly old or wholly new, and the next extraction
into the folder finishes the recovery and leaves nothing of its own behind.
Linux only. The seed is printed, and taken from NIMBAL_KILL_SEED if set."""

import os
import random
import shutil
import signal
import subprocess
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scenario_support as support  # noqa: E402

RUNS = 12
SEED = int(os.environ.get("NIMBAL_KILL_SEED", random.randrange(1 << 30)))


def content(name, version, size):
    """Deterministic bytes that tell a file's name and version apart."""
    block = ("%s %s " % (name, version)).encode()
    return (block * (size // len(block) + 1))[:size]


class KillMidExtraction(support.ScenarioCase):
    def setUp(self):
        super().setUp()
        if self.tool.windows:
            self.skipTest("killing the Windows build under wine proves little")
        rng = random.Random(SEED)
        names = ["bin/app%02d.exe" % i for i in range(30)] + ["data/d%02d.dat" % i
                                                                for i in range(30)]
        self.old = {n: content(n, "old", rng.randrange(50_000, 400_000)) for n in names[:45]}
        self.old["untouched.txt"] = b"not in the update\n"
        self.new = {n: content(n, "new", rng.randrange(50_000, 400_000)) for n in names}
        # Stored, so the extraction time is spent writing files.
        self.archive = support.make_zip(self.path("update.zip"), sorted(self.new.items()),
                                        method=zipfile.ZIP_STORED)
        self.expected = dict(self.old, **self.new)

    def install(self):
        dest = self.path("install")
        shutil.rmtree(dest, ignore_errors=True)
        return support.write_tree(self.folder("install"), self.old)

    def start(self, dest):
        return subprocess.Popen(self.tool.command([self.archive, "-d", dest, "--quiet"]),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT)

    def assertNeverTorn(self, dest):
        files = support.read_tree(dest)
        for name in self.expected:
            versions = [v[name] for v in (self.old, self.new) if name in v]
            if name in files:
                self.assertIn(files[name], versions, "%s is torn" % name)
            else:
                self.assertNotIn(name, self.old, "%s vanished" % name)

    def test_every_file_old_or_new_and_recovered_next_time(self):
        print("kill test seed %d" % SEED, file=sys.stderr)
        dest = self.install()
        began = time.monotonic()
        process = self.start(dest)
        output = process.communicate()[0].decode("utf-8", "replace")
        duration = time.monotonic() - began
        self.assertEqual(process.returncode, support.OK, output)
        self.assertEqual(support.read_tree(dest), self.expected)

        rng = random.Random(SEED + 1)
        for run in range(RUNS):
            with self.subTest(run=run):
                dest = self.install()
                process = self.start(dest)
                time.sleep(rng.uniform(0, duration * 1.1))
                process.send_signal(signal.SIGKILL)
                process.communicate()
                self.assertNeverTorn(dest)
                process = self.start(dest)
                output = process.communicate()[0].decode("utf-8", "replace")
                self.assertEqual(process.returncode, support.OK, output)
                # Exactly the installation plus the update: no journal, no
                # temporary file, no folder of the recovery left.
                self.assertEqual(support.read_tree(dest), self.expected)
                folders = {os.path.relpath(d, dest) for d, _, _ in os.walk(dest)} - {"."}
                self.assertEqual(folders, {"bin", "data"})


if __name__ == "__main__":
    support.main()
