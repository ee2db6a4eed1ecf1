#!/usr/bin/env python3
"""Real faults on Linux, not simulated ones: a destination on a small tmpfs
that fills up (its bytes, or its inodes), and files or folders the update
may not change. Each either succeeds cleanly or fails with code 17 and a
French message naming the cause, the installation left exactly as it was
(content, mode, time) and nothing of ours behind.

Mounting a tmpfs needs root and a container that allows it; changing the
user needs root too. Where that is refused the test is skipped with the
reason, never passed."""

import os
import shutil
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scenario_support as support  # noqa: E402

NOBODY = 65534

INSTALLED = {
    "app.bin": b"old program\n" * 800,
    "lib/core.dll": b"old library\n" * 800,
    "lib/keep.txt": b"not in the update\n",
}


def update_entries(small_files, size=200):
    """Replaces the two installed files, then adds many small files in new
    folders: each takes a whole page of a tmpfs and an inode."""
    entries = [("app.bin", b"new program\n" * 900), ("lib/core.dll", b"new library\n" * 900)]
    entries += [("plugins/p%d/f%03d.txt" % (i % 5, i), (b"%03d" % i) * (size // 3))
                for i in range(small_files)]
    return entries


class RealFaults(support.ScenarioCase):
    def setUp(self):
        super().setUp()
        if self.tool.windows:
            self.skipTest("Linux faults; the Windows build has its own under wine")
        os.chmod(self.top, 0o755)  # reachable by the unprivileged user

    # -- helpers ---------------------------------------------------------

    def mount_tmpfs(self, options):
        if os.geteuid() != 0:
            self.skipTest("mounting a tmpfs needs root")
        mount = self.folder("mnt")
        result = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", mount],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if result.returncode != 0:
            self.skipTest("mounting a tmpfs was refused: " + result.stdout.decode().strip())
        self.addCleanup(subprocess.run, ["umount", "-l", mount])
        return mount

    def install(self, root):
        dest = support.write_tree(os.path.join(root, "install"), INSTALLED)
        for i, name in enumerate(sorted(INSTALLED)):
            os.utime(os.path.join(dest, name), (1_500_000_000 + i, 1_500_000_000 + i))
        os.chmod(os.path.join(dest, "lib/keep.txt"), 0o640)
        return dest

    def as_nobody(self, root):
        """Gives `root` to the unprivileged user; returns the command prefix
        that runs the tool as that user."""
        if os.geteuid() != 0:
            return []  # already unprivileged
        if shutil.which("setpriv") is None:
            self.skipTest("setpriv is not installed")
        for folder, names, files in os.walk(root):
            for name in [folder] + [os.path.join(folder, n) for n in names + files]:
                os.chown(name, NOBODY, NOBODY)
        return ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups"]

    def extract(self, archive, dest, prefix=()):
        proc = subprocess.run(list(prefix) + self.tool.command([archive, "-d", dest]),
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=120)
        return proc.returncode, proc.stdout.decode("utf-8", "replace")

    def archive(self, entries):
        path = self.path("update.zip")
        support.make_zip(path, entries, method=zipfile.ZIP_STORED)
        os.chmod(path, 0o644)
        return path

    def assertRefusedUnchanged(self, result, cause, root, before):
        status, output = result
        self.assertEqual(status, support.WRITE, output)
        self.assertIn(cause, output)
        # Nothing changed, nothing added: no temporary file, no journal.
        self.assertEqual(support.snapshot(root), before)

    # -- a destination that fills up -------------------------------------

    def test_declared_sizes_beyond_the_free_space_are_refused_first(self):
        mount = self.mount_tmpfs("size=256k")
        dest = self.install(mount)
        before = support.snapshot(mount)
        archive = self.archive(update_entries(2, size=300_000))
        result = self.extract(archive, dest)
        self.assertRefusedUnchanged(result, "Disque plein", mount, before)
        self.assertIn("nécessaires", result[1], "refused before anything was written")

    def test_disk_that_fills_up_while_files_are_written(self):
        # The sizes declared fit, but each small file takes a whole page.
        mount = self.mount_tmpfs("size=384k")
        dest = self.install(mount)
        before = support.snapshot(mount)
        free = os.statvfs(mount).f_bavail * os.statvfs(mount).f_frsize
        entries = update_entries(120)
        declared = sum(len(data) for _, data in entries)
        self.assertLess(declared, free, "the check of declared sizes must let it through")
        result = self.extract(self.archive(entries), dest)
        self.assertRefusedUnchanged(result, "Disque plein", mount, before)
        self.assertNotIn("nécessaires", result[1], "the disk filled up for real")
        self.assertEqual(os.statvfs(mount).f_bavail * os.statvfs(mount).f_frsize, free)

    def test_inodes_that_run_out(self):
        mount = self.mount_tmpfs("size=8m,nr_inodes=24")
        dest = self.install(mount)
        before = support.snapshot(mount)
        inodes = os.statvfs(mount).f_favail
        result = self.extract(self.archive(update_entries(30)), dest)
        self.assertRefusedUnchanged(result, "Disque plein", mount, before)
        self.assertEqual(os.statvfs(mount).f_favail, inodes)

    def test_second_writer_fills_the_disk_during_the_extraction(self):
        if support.seven_zip() is None:
            self.skipTest("7-Zip is not installed")
        mount = self.mount_tmpfs("size=48m")
        dest = self.install(mount)
        before = support.snapshot(mount)
        # Encrypted, so the tool asks for the password on its terminal after
        # its free-space check and before its first write: the disk is
        # filled while it waits, whatever the machine's load.
        entries = dict(update_entries(40, size=40_000))
        path = support.make_encrypted_zip(self.path("update.zip"), entries, "pw", "ZipCrypto")
        filler = os.path.join(mount, "filler")

        def fill():
            with open(filler, "wb", buffering=0) as f:
                try:  # all at once, then whatever pieces are left
                    stat = os.statvfs(mount)
                    os.posix_fallocate(f.fileno(), 0, stat.f_bavail * stat.f_frsize)
                    while True:
                        f.write(b"\0" * 4096)
                except OSError:
                    pass  # full

        status, output = support.run_on_terminal(self.tool.command([path, "-d", dest]),
                                                 replies=[("Mot de passe", "pw", fill)])
        os.remove(filler)
        self.assertEqual(status, support.WRITE, output)
        self.assertIn("Disque plein", output)
        self.assertNotIn("nécessaires", output, "the disk filled up after the check")
        self.assertEqual(support.snapshot(mount), before)

    def test_an_update_that_just_fits_succeeds(self):
        mount = self.mount_tmpfs("size=8m,nr_inodes=200")
        dest = self.install(mount)
        entries = update_entries(30)
        status, output = self.extract(self.archive(entries), dest)
        self.assertEqual(status, support.OK, output)
        expected = dict(INSTALLED, **dict(entries))
        self.assertEqual(support.read_tree(dest), expected)

    # -- files the update may not change ---------------------------------

    def test_read_only_file_among_those_replaced_is_replaced(self):
        # As for any Linux package: a file's own mode guards its content,
        # not its name; the folder is the user's, so the update goes in.
        dest = self.install(self.top)
        os.chmod(os.path.join(dest, "app.bin"), 0o444)
        prefix = self.as_nobody(dest)
        entries = update_entries(3)
        status, output = self.extract(self.archive(entries), dest, prefix)
        self.assertEqual(status, support.OK, output)
        self.assertEqual(support.read_tree(dest), dict(INSTALLED, **dict(entries)))
        self.assertEqual(os.stat(os.path.join(dest, "app.bin")).st_mode & 0o777, 0o644)

    def lock_immutable(self, path):
        result = subprocess.run(["chattr", "+i", path], stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT)
        if result.returncode != 0:
            self.skipTest("chattr +i was refused: " + result.stdout.decode().strip())
        self.addCleanup(subprocess.run, ["chattr", "-i", path])

    def test_immutable_file_among_those_replaced_is_refused_and_rolled_back(self):
        dest = self.install(self.top)
        self.lock_immutable(os.path.join(dest, "lib/core.dll"))
        archive = self.archive(update_entries(3))
        before = support.snapshot(self.top)
        result = self.extract(archive, dest)
        self.assertRefusedUnchanged(result, "Accès refusé", self.top, before)

    def test_refusal_names_the_file_that_could_not_be_replaced(self):
        dest = self.install(self.top)
        self.lock_immutable(os.path.join(dest, "lib/core.dll"))
        status, output = self.extract(self.archive(update_entries(3)), dest)
        self.assertEqual(status, support.WRITE, output)
        self.assertIn("Accès refusé : " + os.path.join(dest, "lib/core.dll"), output)

    def test_read_only_folder_is_refused_and_rolled_back(self):
        dest = self.install(self.top)
        prefix = self.as_nobody(dest)
        os.chmod(os.path.join(dest, "lib"), 0o555)
        self.addCleanup(os.chmod, os.path.join(dest, "lib"), 0o755)
        archive = self.archive(update_entries(3))
        before = support.snapshot(self.top)
        result = self.extract(archive, dest, prefix)
        self.assertRefusedUnchanged(result, "Accès refusé", self.top, before)
        # Named as the user knows it, not by the temporary name being written.
        self.assertIn("Accès refusé : " + os.path.join(dest, "lib/core.dll"), result[1])


if __name__ == "__main__":
    support.main()
