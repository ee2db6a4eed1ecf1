#!/usr/bin/env python3
"""Writes the update archive's files again with each method of 7-Zip.

Extracts update.zip (Python's zipfile) into a scratch folder, then runs
`7zz a -tzip -mm=METHOD -mx=5` once per method into OUT/methods/NAME.zip.
An archive already there is kept: LZMA and PPMd take minutes.

Usage: make_method_archives.py OUT [--only NAME ...] [--seven-zip PATH]
"""
import argparse
import os
import shutil
import subprocess
import zipfile

METHODS = {"deflate": "Deflate", "deflate64": "Deflate64", "bzip2": "BZip2",
           "lzma": "LZMA", "ppmd": "PPMd"}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--only", nargs="*", choices=list(METHODS))
    parser.add_argument("--seven-zip", default="7zz")
    args = parser.parse_args()
    folder = os.path.join(args.out, "methods")
    os.makedirs(folder, exist_ok=True)
    todo = [n for n in (args.only or METHODS)
            if not os.path.exists(os.path.join(folder, n + ".zip"))]
    if not todo:
        return
    source = os.path.join(folder, "source")
    shutil.rmtree(source, ignore_errors=True)
    with zipfile.ZipFile(os.path.join(args.out, "update.zip")) as zf:
        zf.extractall(source)
    try:
        for name in todo:
            target = os.path.abspath(os.path.join(folder, name + ".part.zip"))
            if os.path.exists(target):
                os.remove(target)
            subprocess.run([args.seven_zip, "a", "-tzip", f"-mm={METHODS[name]}", "-mx=5",
                            "-bd", "-bso0", "-bsp0", target, "."], cwd=source, check=True)
            os.replace(target, os.path.join(folder, name + ".zip"))
            print(f"{name}.zip: {os.path.getsize(os.path.join(folder, name + '.zip')) / 1e6:.1f} MB",
                  flush=True)
    finally:
        shutil.rmtree(source, ignore_errors=True)


if __name__ == "__main__":
    main()
