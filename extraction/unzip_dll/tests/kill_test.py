#!/usr/bin/env python3
"""Kills at random moments of an update over an existing installation.

After each SIGKILL every file is wholly old or wholly new and nothing but
our own temporary files stands beside them. The next extraction into the
folder then finishes the recovery: with an unrelated archive, the
installation is exactly the old one or exactly the new one (never a mix);
with the update itself, it is the new one. Nothing of ours is left.

Linux only. NIMBAL_KILL_RUNS sets the number of kills (30 by default);
NIMBAL_KILL_SEED the seed, which is printed either way."""

import collections
import hashlib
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

RUNS = int(os.environ.get("NIMBAL_KILL_RUNS", "30"))
SEED = int(os.environ.get("NIMBAL_KILL_SEED", random.randrange(1 << 30)))
OURS = (".nzu", ".nimbal-unzip.journal")  # names the engine may leave after a kill


def is_ours(name):
    """A staged file, or any file in a folder staged whole."""
    return any(part.startswith(OURS) for part in name.split("/"))


WORDS = [b"update", b"nimbal", b"tarvo", b"file", b"data", b"entry", b"%d", b"\n", b"  ", b"="]


def content(name, version, size, rng):
    """Bytes that tell a file's name and version apart and that deflate
    has real work with."""
    head = ("%s %s\n" % (name, version)).encode()
    parts, length = [head], len(head)
    while length < size:
        word = rng.choice(WORDS)
        if word == b"%d":
            word = str(rng.randrange(1 << 20)).encode()
        parts.append(word)
        length += len(word)
    return b"".join(parts)[:size]


def make_archive(path, files, deflated):
    with zipfile.ZipFile(path, "w") as z:
        for name, data in sorted(files.items()):
            info = zipfile.ZipInfo(name, (2024, 5, 17, 10, 30, 0))
            info.external_attr = 0o100644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED if name in deflated else zipfile.ZIP_STORED
            z.writestr(info, data)
    return path


def digests(files):
    """Short stand-ins for contents, so that a failure prints a readable diff."""
    return {name: hashlib.sha256(data).hexdigest()[:16] for name, data in files.items()}


def folders_of(names):
    found = set()
    for name in names:
        parts = name.split("/")[:-1]
        found.update("/".join(parts[:i]) for i in range(1, len(parts) + 1))
    return found


class KillMidExtraction(support.ScenarioCase):
    def setUp(self):
        super().setUp()
        if self.tool.windows:
            self.skipTest("killing the Windows build under wine proves little")
        rng = random.Random(SEED)
        replaced = ["bin/app%02d.exe" % i for i in range(24)] + [
            "data/set%d/d%02d.dat" % (i % 3, i) for i in range(24)]
        added = ["plugins/p%d/deep/er/m%02d.dll" % (i % 4, i) for i in range(24)] + [
            "data/set%d/n%02d.dat" % (i % 3, i) for i in range(12)]
        self.old = {n: content(n, "old", rng.randrange(20_000, 400_000), rng) for n in replaced}
        self.old["untouched.txt"] = b"not in the update\n"
        self.old["data/set1/kept.cfg"] = b"also not in the update\n"
        self.new = {n: content(n, "new", rng.randrange(20_000, 400_000), rng)
                    for n in replaced + added}
        deflated = {n for n in self.new if rng.random() < 0.5}
        self.archive = make_archive(self.path("update.zip"), self.new, deflated)
        self.unrelated = make_archive(self.path("other.zip"), {"marker.txt": b"marker\n"}, set())
        self.expected = dict(self.old, **self.new)
        self.old_digests, self.new_digests = digests(self.old), digests(self.new)

    def install(self):
        shutil.rmtree(self.path("install"), ignore_errors=True)
        return support.write_tree(self.folder("install"), self.old)

    def start(self, archive, dest, quiet=True):
        return subprocess.Popen(self.tool.command([archive, "-d", dest] +
                                                  (["--quiet"] if quiet else [])),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT)

    def extract(self, archive, dest, quiet=True):
        process = self.start(archive, dest, quiet)
        output = process.communicate()[0].decode("utf-8", "replace")
        self.assertEqual(process.returncode, support.OK, output)
        return output

    def assertExactly(self, dest, files):
        """The folder holds exactly these files and their folders."""
        self.assertEqual(digests(support.read_tree(dest)), digests(files))
        folders = {os.path.relpath(d, dest) for d, _, _ in os.walk(dest)} - {"."}
        self.assertEqual(folders, folders_of(files))

    def state_after_kill(self, dest):
        """Checks nothing is torn; returns how many updated files are new."""
        files = digests(support.read_tree(dest))
        ours = {d for n, d in files.items() if is_ours(n)}
        new = 0
        for name, digest in files.items():
            if name in self.expected:
                versions = [v[name] for v in (self.old_digests, self.new_digests) if name in v]
                self.assertIn(digest, versions, "%s is torn" % name)
                new += digest == self.new_digests.get(name)
            else:
                self.assertTrue(is_ours(name), "%s is not ours" % name)
        for name, digest in self.old_digests.items():
            # Between moving the old file aside and the new one in, only the
            # journal knows where it is.
            self.assertTrue(name in files or digest in ours, "%s is lost" % name)
        self.assertEqual(sorted(os.listdir(self.top)), ["install", "other.zip", "update.zip"])
        return new

    def kill_once(self, rng, duration, run, tally):
        """Kills one update; returns what the kill found."""
        dest = self.install()
        process = self.start(self.archive, dest)
        began = time.monotonic()
        if run % 3 == 2:
            kind = "at commit"
            self.wait_for_commit(process, dest)
        else:
            # A third of the moments anywhere, a third late, where the
            # last files are written and the commit starts.
            kind = "late" if run % 3 else "anywhere"
            span = duration * 1.05
            time.sleep(rng.uniform(0, span) if run % 3 == 0 else rng.uniform(0.5 * span, span))
        process.send_signal(signal.SIGKILL)
        process.communicate()
        moment = (time.monotonic() - began) / duration
        tally["kill %-9s %3d%%" % (kind, min(100, int(moment * 10) * 10))] += 1
        new = self.state_after_kill(dest)
        phase = ("finished" if process.returncode == 0 else
                 "none new" if new == 0 else
                 "all new" if new == len(self.new) else "some new")
        tally[phase] += 1
        if run % 2:
            # An unrelated archive: the recovery alone decides what stands.
            journal = os.path.exists(os.path.join(dest, OURS[1]))
            output = self.extract(self.unrelated, dest, quiet=False)
            recovered = digests(support.read_tree(dest))
            recovered.pop("marker.txt", None)
            outcome = "old" if recovered == self.old_digests else "new"
            tally["recovered " + outcome] += 1
            self.assertExactly(dest, dict(self.old if outcome == "old" else self.expected,
                                          **{"marker.txt": b"marker\n"}))
            if phase in ("none new", "some new"):
                self.assertEqual(outcome, "old", "rolled forward from %s" % phase)
            # The person hears of the earlier run, and which way it went.
            notice = {"old": "a été annulée", "new": "a été menée à son terme"}[outcome]
            self.assertEqual("Une extraction interrompue auparavant " + notice in output,
                             journal, output)
        else:
            self.extract(self.archive, dest)
            self.assertExactly(dest, self.expected)
        return phase

    @staticmethod
    def wait_for_commit(process, dest):
        """Returns as soon as the journal says the files are being put in
        place (or the run is over)."""
        journal = os.path.join(dest, OURS[1])
        while process.poll() is None:
            try:
                with open(journal, "rb") as f:
                    if b"phase\tcommitting" in f.read(64):
                        return
            except OSError:
                pass

    def test_every_file_old_or_new_and_recovered_next_time(self):
        print("kill test: seed %d, %d runs" % (SEED, RUNS), file=sys.stderr)
        durations = []
        for _ in range(3):  # the first one also warms the caches
            dest = self.install()
            began = time.monotonic()
            self.extract(self.archive, dest)
            durations.append(time.monotonic() - began)
            self.assertExactly(dest, self.expected)
        duration = min(durations)

        rng = random.Random(SEED + 1)
        tally = collections.Counter()
        failures = 0
        for run in range(RUNS):
            with self.subTest(run=run):
                try:
                    if self.kill_once(rng, duration, run, tally) == "finished":
                        duration *= 0.9  # the machine got faster: aim earlier
                except AssertionError:
                    failures += 1
                    raise
        print("kill test: %d runs, %d failed, one extraction %.2f s" % (RUNS, failures, duration),
              file=sys.stderr)
        for key in sorted(tally):
            print("  %-16s %d" % (key, tally[key]), file=sys.stderr)


if __name__ == "__main__":
    support.main()
