#!/usr/bin/env python3
"""What nimbal-unzip tells a person, case by case: the exit status, the
words on standard error (failures) or standard output (results), and no
failure text among the results."""

import os
import shutil
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scenario_support as support  # noqa: E402

NOBODY = 65534


def wrong_password_passing_the_check(archive, right):
    """A password other than `right` whose ZipCrypto check byte matches (one
    in 256 does): Python's zipfile tells them apart by its 'Bad password'."""
    with zipfile.ZipFile(archive) as z:
        name = z.namelist()[0]
        for i in range(100000):
            candidate = "faux%d" % i
            if candidate == right:
                continue
            try:
                z.read(name, pwd=candidate.encode())
            except RuntimeError as error:
                if "password" in str(error).lower():
                    continue
                return candidate
            except Exception:  # the check passed, the data did not
                return candidate
    raise AssertionError("no candidate passed the check byte")


class Messages(support.ScenarioCase):
    def run_split(self, args, prefix=()):
        """Runs the tool; returns (status, standard output, standard error)."""
        proc = subprocess.run(list(prefix) + self.tool.command(args), stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        return (proc.returncode, proc.stdout.decode("utf-8", "replace"),
                proc.stderr.decode("utf-8", "replace"))

    def one_file(self, name="one.zip"):
        return support.make_zip(self.path(name), [("a.txt", b"hello\n")])

    def cut(self, name, keep):
        with open(self.one_file("whole-" + name), "rb") as f:
            data = f.read()
        with open(self.path(name), "wb") as f:
            f.write(keep(data))
        return self.path(name)

    def zipcrypto(self, password):
        if support.seven_zip() is None:
            self.skipTest("7-Zip is not installed")
        return support.make_encrypted_zip(self.path("crypt.zip"),
                                          {"a.txt": b"secret data\n" * 50}, password, "ZipCrypto")

    def password_file(self, password):
        path = self.path("password-%s.txt" % password.replace(" ", "-"))
        with open(path, "w", encoding="utf-8") as f:
            f.write(password + "\n")
        return self.tool.host_path(path)

    def test_failures_and_results_in_words(self):
        h = self.tool.host_path
        dest = h(self.path("dest"))
        crypt = self.zipcrypto("right")
        near_miss = wrong_password_passing_the_check(crypt, "right")
        two = [support.make_zip(self.path("m%d.zip" % i), [("f%d" % i, b"x")]) for i in (1, 2)]
        long_name = h(self.path("d", "n" * 300))
        # (label, arguments, status, words expected, on standard error?)
        rows = [
            ("archive cut in half", [h(self.cut("half.zip", lambda d: d[:len(d) // 2])), "-d", dest],
             support.FORMAT, "Archive ZIP incomplète ou endommagée", True),
            ("last 30 bytes cut", [h(self.cut("short.zip", lambda d: d[:-30])), "-d", dest],
             support.FORMAT, "Archive ZIP incomplète ou endommagée", True),
            ("not a ZIP at all", [h(self.cut("text.zip", lambda d: b"hello" * 20)), "-d", dest],
             support.FORMAT, "Ce n'est pas une archive ZIP", True),
            ("wrong ZipCrypto password passing the check byte",
             [h(crypt), "-d", dest, "--password-file", self.password_file(near_miss)],
             support.PASSWORD, "Mot de passe probablement incorrect", True),
            ("wrong password from a file",
             [h(crypt), "-d", dest, "--password-file", self.password_file("tout faux")],
             support.PASSWORD, "Mot de passe incorrect : a.txt", True),
            ("no terminal, no password file", [h(crypt), "-d", dest],
             support.PASSWORD, "--password-file FICHIER", True),
            # Wine reports a name over 255 characters as a missing path.
            ("name too long", [h(self.one_file()), "-d", long_name], support.WRITE,
             "Chemin introuvable" if self.tool.windows else
             "Nom trop long pour le système de fichiers", True),
            ("nothing matched", [h(self.one_file()), "-d", dest, "--include", "*.exe"],
             support.NOTHING_MATCHED, "aucune entrée de l'archive ne correspond", True),
            ("an unquoted pattern", [h(two[0]), h(two[1]), "-d", dest],
             support.USAGE, "mettez le motif entre guillemets", True),
            ("one file extracted", [h(self.one_file()), "-d", dest],
             support.OK, "1 fichier extrait, 0 conservé.", False),
            ("one entry listed", [h(self.one_file()), "--list"],
             support.OK, "Total : 1 entrée, 6 octets", False),
            ("method names in French", [h(self.one_file("s.zip")), "--list"],
             support.OK, "Deflate", False),
        ]
        for label, args, status, words, on_error in rows:
            with self.subTest(label):
                shutil.rmtree(self.path("dest"), ignore_errors=True)
                code, out, err = self.run_split(args)
                self.assertEqual(code, status, out + err)
                self.assertIn(words, err if on_error else out, out + err)
                if on_error:
                    self.assertEqual(out, "", "a failure among the results")
                    # One line says what happened, never two for one cause.
                    self.assertNotIn("non fourni", err if "incorrect" in words else "")
                else:
                    self.assertEqual(err, "")
                self.assertNotRegex(out + err, r"\(\d+\) :", "a bare error number")
                self.assertFalse(os.path.exists(self.path("dest", "a.txt")) and code != 0)

    def test_a_verbose_run_adds_the_decoders_reason(self):
        archive = support.make_zip(self.path("lzma.zip"), [("a.txt", b"hello\n" * 100)],
                                   zipfile.ZIP_LZMA)
        with open(archive, "r+b") as f:
            head = f.read(30)
            data = 30 + int.from_bytes(head[26:28], "little") + int.from_bytes(head[28:30], "little")
            f.seek(data + 4)  # after the version and the properties' size
            f.write(b"\xff")  # no valid lc, lp and pb
        args = [self.tool.host_path(archive), "-d", self.tool.host_path(self.path("dest"))]
        for extra, line in (([], "Données compressées invalides : a.txt"),
                            (["--verbose"],
                             "Données compressées invalides : a.txt (propriétés LZMA invalides)")):
            with self.subTest(extra):
                code, out, err = self.run_split(args + extra)
                self.assertEqual(code, support.FORMAT, out + err)
                self.assertEqual(err.strip().splitlines(), [line])

    def test_access_denied_names_the_destination_folder(self):
        if self.tool.windows:
            self.skipTest("folder permissions are a POSIX matter here")
        prefix = []
        if os.geteuid() == 0:
            if shutil.which("setpriv") is None:
                self.skipTest("setpriv is not installed")
            prefix = ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY,
                      "--clear-groups"]
        os.chmod(self.top, 0o755)
        archive = self.one_file()
        os.chmod(archive, 0o644)
        dest = self.folder("locked")
        os.chmod(dest, 0o555)
        code, out, err = self.run_split([archive, "-d", dest], prefix)
        self.assertEqual(code, support.WRITE, out + err)
        self.assertEqual(err.strip(), "Accès refusé : " + dest)
        self.assertEqual(os.listdir(dest), [])


if __name__ == "__main__":
    support.main()
