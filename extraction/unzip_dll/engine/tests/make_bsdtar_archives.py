#!/usr/bin/env python3
"""Archives written by bsdtar (the tar built into Windows too), for the
engine's tests: make_bsdtar_archives.py OUT_DIR

Each archive is made from a folder holding the files of its row, with
"bsdtar -a -cf NAME.zip ." as a vendor would run it, so every name starts
with "./" and the first entry is "./" itself."""
import os
import subprocess
import sys
import tempfile

ARCHIVES = {
    "dot": ["bin/app.exe", "readme.txt"],
    "journal": [".nimbal-unzip.journal"],
    "fresh-journal": [".nimbal-unzip.journal.new"],
    "journal-upper": [".NIMBAL-UNZIP.JOURNAL"],
    "journal-short": ["NIMBAL~1.JOU"],
    "staged-file": ["bin/.nzu0badcafe-3.tmp"],
    "staged-backup": [".nzu0badcafe-0.old"],
    "staged-tree": [".nzu0badcafe-0.dir/x.txt"],
    "staged-upper": ["bin/.NZU0BADCAFE-3.TMP"],
    "dot-files": [".hidden", "bin/.nimbal-unzip.journal", ".nimbal-unzip.journal.txt",
                  ".nzu-notours.tmp"],
}


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    for archive, names in ARCHIVES.items():
        with tempfile.TemporaryDirectory() as work:
            for name in ["first.txt"] + names:
                path = os.path.join(work, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="ascii") as f:
                    f.write(name + "\n")
            target = os.path.join(out_dir, archive + ".zip")
            if os.path.exists(target):
                os.remove(target)
            subprocess.run(["bsdtar", "-a", "-cf", target, "."], cwd=work, check=True)


if __name__ == "__main__":
    main(sys.argv[1])
