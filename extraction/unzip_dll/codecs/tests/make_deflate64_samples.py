#!/usr/bin/env python3
"""Writes Deflate64 streams made by 7-Zip, each beside its original:
NAME.raw (the original) and NAME.d64 (the raw stream out of the ZIP entry).
Long repeats far apart make 7-Zip use lengths above 258 and distances
beyond 32 KiB.  Usage: make_deflate64_samples.py OUT_DIR
"""
import os
import random
import struct
import subprocess
import sys
import tempfile
import zipfile


def samples():
    rng = random.Random(64)
    block = bytes(rng.getrandbits(8) for _ in range(50000))
    text = b" ".join(rng.choice([b"mise", b"jour", b"Nimbal", b"archive", b"\n"])
                     for _ in range(60000))
    yield "far_repeats", block + bytes(1000) + block + block[:20000]
    yield "long_run", b"x" * 200000 + block[:1000] + b"y" * 70000
    yield "text", text


def raw_stream(archive):
    with zipfile.ZipFile(archive) as z:
        info = z.infolist()[0]
        if info.compress_type != 9:
            sys.exit(f"7z wrote method {info.compress_type}, not Deflate64")
    with open(archive, "rb") as f:
        f.seek(info.header_offset)
        header = f.read(30)
        name_length, extra_length = struct.unpack("<HH", header[26:30])
        f.seek(info.header_offset + 30 + name_length + extra_length)
        return f.read(info.compress_size)


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        for name, data in samples():
            source = os.path.join(work, name)
            with open(source, "wb") as f:
                f.write(data)
            archive = os.path.join(work, name + ".zip")
            subprocess.run(["7z", "a", "-tzip", "-mm=Deflate64", "-mx=9", archive, source],
                           check=True, stdout=subprocess.DEVNULL)
            with open(os.path.join(out_dir, name + ".raw"), "wb") as f:
                f.write(data)
            with open(os.path.join(out_dir, name + ".d64"), "wb") as f:
                f.write(raw_stream(archive))


if __name__ == "__main__":
    main()
