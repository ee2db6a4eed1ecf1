#!/usr/bin/env python3
"""A file of the installation held open by another program, under wine64.

hold_file.exe opens one of the files that the update replaces, as a running
Nimbal or a virus scanner would, and nimbal-unzip.exe extracts the update
over the installation through the real unzip32.dll.

    in_use_test.py --holder HOLD_FILE_EXE --tool NIMBAL_UNZIP_EXE
                   --wine WINE_RUN_SH PREFIX [unittest arguments]
"""
import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "extraction", "unzip_dll", "tests"))
import scenario_support as scenario  # noqa: E402

IN_USE = 18
IN_USE_MESSAGE = "Fichier en cours d'utilisation : "
HOLDER = None

OLD = {"lisezmoi.txt": b"ancienne version\r\n",
       "data/config.ini": b"[nimbal]\r\nversion=1\r\n",
       "data/outils.dll": b"MZ ancienne dll"}
NEW = {"lisezmoi.txt": b"nouvelle version\r\n",
       "data/config.ini": b"[nimbal]\r\nversion=2\r\n",
       "data/outils.dll": b"MZ nouvelle dll",
       "data/nouveau/fichier.txt": b"ajout\r\n"}


def slashed(path):
    return path.replace("\\", "/")


class Holder:
    """hold_file.exe holding one file until it is released."""

    def __init__(self, tool, path, share):
        self.process = subprocess.Popen(tool.command([tool.host_path(path), share], program=HOLDER),
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        line = self.process.stdout.readline().decode("ascii", "replace").strip()
        if line != "held":
            error = self.process.stderr.read()
            self.release()
            raise AssertionError("the holder did not open %s: %r %r" % (path, line, error))

    def release(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            self.process.wait(timeout=60)
        for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
            stream.close()


class FileHeldByAnotherProgram(scenario.ScenarioCase):

    def setUp(self):
        super().setUp()
        self.archive = scenario.make_zip(self.path("maj.zip"), list(NEW.items()))

    def installation(self, name):
        return scenario.write_tree(self.folder(name), OLD)

    def hold(self, path, share):
        holder = Holder(self.tool, path, share)
        self.addCleanup(holder.release)
        return holder

    @staticmethod
    def in_use_lines(output):
        return [slashed(line.rstrip()) for line in output.splitlines() if IN_USE_MESSAGE in line]

    def test_refused_while_held_without_delete_sharing_then_done_once_released(self):
        for share in ("none", "read"):
            with self.subTest(share=share):
                install = self.installation("Nimbal app " + share)
                before = scenario.snapshot(install)
                held = os.path.join(install, "data", "outils.dll")
                holder = self.hold(held, share)
                status, output = self.tool.extract(self.archive, install)
                self.assertEqual(status, IN_USE, output)
                # The message names the file the user must close.
                self.assertEqual(self.in_use_lines(output),
                                 [IN_USE_MESSAGE + slashed(self.tool.host_path(held))])
                # Every file still the old one, nothing of ours left behind.
                self.assertEqual(scenario.snapshot(install), before)

                holder.release()
                self.assertStatus(self.tool.extract(self.archive, install), scenario.OK)
                self.assertEqual(scenario.read_tree(install), NEW)

    def test_held_with_delete_sharing_is_replaced_and_its_old_copy_goes_once_released(self):
        install = self.installation("Nimbal app")
        holder = self.hold(os.path.join(install, "data/outils.dll"), "delete")
        self.assertStatus(self.tool.extract(self.archive, install), scenario.OK)
        while_held = scenario.read_tree(install)
        for name, content in NEW.items():
            self.assertEqual(while_held.get(name), content, name)
        print("\nwhile held, besides the update: %r" % sorted(set(while_held) - set(NEW)))
        holder.release()
        # The next run finishes whatever cleanup the holder stopped.
        self.assertStatus(self.tool.extract(self.archive, install), scenario.OK)
        self.assertEqual(scenario.read_tree(install), NEW)


def main():
    global HOLDER
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--holder", required=True)
    known, rest = parser.parse_known_args()
    HOLDER = os.path.abspath(known.holder)
    sys.argv = [sys.argv[0]] + rest
    scenario.main()


if __name__ == "__main__":
    main()
