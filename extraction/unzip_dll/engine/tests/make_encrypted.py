#!/usr/bin/env python3
"""Encrypted archives for the engine's tests, made with 7-Zip:
make_encrypted.py OUT_DIR"""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

# The wrong answers the tests give: ZipCrypto checks a password by one byte
# of a random header, so one archive in 256 lets a wrong one through it.
WRONG_PASSWORDS = ("nope", "a", "b", "c")


def wrong_passwords_refused(target):
    with zipfile.ZipFile(target) as archive:
        for info in archive.infolist():
            for password in WRONG_PASSWORDS:
                try:
                    archive.open(info, pwd=password.encode()).close()
                except RuntimeError:
                    continue
                return False
    return True


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        for name, data in (("one.txt", b"first secret\n"), ("two.txt", b"second secret\n" * 50)):
            with open(os.path.join(work, name), "wb") as f:
                f.write(data)
        for archive, method in (("zipcrypto.zip", "ZipCrypto"), ("aes256.zip", "AES256")):
            target = os.path.join(out_dir, archive)
            while True:
                if os.path.exists(target):
                    os.remove(target)
                subprocess.run(["7z", "a", "-tzip", "-bd", "-bso0", "-pSesame-42",
                                "-mem=" + method, target, "one.txt", "two.txt"], cwd=work,
                               check=True)
                if method != "ZipCrypto" or wrong_passwords_refused(target):
                    break
        # Another password, for a run over several archives.
        with open(os.path.join(work, "three.txt"), "wb") as f:
            f.write(b"third secret\n")
        target = os.path.join(out_dir, "other.zip")
        if os.path.exists(target):
            os.remove(target)
        subprocess.run(["7z", "a", "-tzip", "-bd", "-bso0", "-pOpen-7", "-mem=AES256", target,
                        "three.txt"], cwd=work, check=True)


if __name__ == "__main__":
    main(sys.argv[1])
