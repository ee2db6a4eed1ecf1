#!/usr/bin/env python3
"""A Deflate64 archive large enough to be inflated into the mapped output,
written by 7-Zip: large64.zip with one entry, data.bin, and its original
beside it as large64.bin.  Usage: make_deflate64_archive.py OUT_DIR"""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile


def data():
    # Compressible, but not one repeated byte: 9 MiB and a little.
    parts, size, i = [], 0, 0
    while size < (9 << 20) + 7:
        part = str(i * 2654435761 % (1 << 32)).encode()
        parts.append(part)
        size += len(part)
        i += 1
    return b"".join(parts)


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "data.bin")
        with open(source, "wb") as f:
            f.write(data())
        archive = os.path.join(work, "large64.zip")
        subprocess.run(["7z", "a", "-tzip", "-mm=Deflate64", "-mx=1", archive, source],
                       check=True, stdout=subprocess.DEVNULL)
        with zipfile.ZipFile(archive) as z:
            methods = [info.compress_type for info in z.infolist()]
        if methods != [9]:
            sys.exit(f"7z wrote methods {methods}, not one Deflate64 entry")
        shutil.copy(archive, os.path.join(out_dir, "large64.zip"))
        shutil.copy(source, os.path.join(out_dir, "large64.bin"))


if __name__ == "__main__":
    main(sys.argv[1])
