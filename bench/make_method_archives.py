#!/usr/bin/env python3
"""Writes the update archive's files again with each method of 7-Zip.

Extracts update.zip (Python's zipfile) into a scratch folder, then runs
`7zz a -tzip -mm=METHOD -mx=5` once per method into OUT/methods/NAME.zip.
7-Zip reads xz (95) and Zstandard (93) entries but does not write them:
those two are written here, each file packed by Python's lzma (preset 5,
CRC-64) or by `zstd -5`. An archive already there is kept: LZMA and PPMd
take minutes.

Usage: make_method_archives.py OUT [--only NAME ...] [--seven-zip PATH]
"""
import argparse
import lzma
import os
import shutil
import struct
import subprocess
import zipfile
import zlib
from concurrent.futures import ThreadPoolExecutor

METHODS = {"deflate": "Deflate", "deflate64": "Deflate64", "bzip2": "BZip2",
           "lzma": "LZMA", "ppmd": "PPMd"}
# Methods 7-Zip does not write: the method number and how a file is packed.
OUR_WRITER = {
    "xz": (95, lambda data: lzma.compress(data, format=lzma.FORMAT_XZ, preset=5,
                                          check=lzma.CHECK_CRC64)),
    "zstd": (93, lambda data: subprocess.run(["zstd", "-5", "-q", "-c"], input=data,
                                             stdout=subprocess.PIPE, check=True).stdout),
}


def write_zip(source, target, method, pack):
    """Every file below `source`, packed by `pack`, as entries of `method`."""
    files = sorted(os.path.relpath(os.path.join(d, f), source)
                   for d, _, names in os.walk(source) for f in names)

    def packed(name):
        with open(os.path.join(source, name), "rb") as f:
            data = f.read()
        return name.replace(os.sep, "/").encode(), zlib.crc32(data), len(data), pack(data)

    central = b""
    with open(target, "wb") as out, ThreadPoolExecutor(4) as pool:
        for name, crc, size, body in pool.map(packed, files):
            offset = out.tell()
            out.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, 63, 0, method, 0, 0x21, crc,
                                  len(body), size, len(name), 0) + name + body)
            central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 63, 63, 0, method, 0,
                                   0x21, crc, len(body), size, len(name), 0, 0, 0, 0, 0,
                                   offset) + name
        start = out.tell()
        out.write(central + struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(files),
                                        len(files), len(central), start, 0))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--only", nargs="*", choices=list(METHODS) + list(OUR_WRITER))
    parser.add_argument("--seven-zip", default="7zz")
    args = parser.parse_args()
    folder = os.path.join(args.out, "methods")
    os.makedirs(folder, exist_ok=True)
    todo = [n for n in (args.only or list(METHODS) + list(OUR_WRITER))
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
            if name in OUR_WRITER:
                write_zip(source, target, *OUR_WRITER[name])
            else:
                subprocess.run([args.seven_zip, "a", "-tzip", f"-mm={METHODS[name]}", "-mx=5",
                                "-bd", "-bso0", "-bsp0", target, "."], cwd=source, check=True)
            os.replace(target, os.path.join(folder, name + ".zip"))
            print(f"{name}.zip: {os.path.getsize(os.path.join(folder, name + '.zip')) / 1e6:.1f} MB",
                  flush=True)
    finally:
        shutil.rmtree(source, ignore_errors=True)


if __name__ == "__main__":
    main()
