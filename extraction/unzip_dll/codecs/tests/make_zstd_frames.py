#!/usr/bin/env python3
"""Writes Zstandard frames made by Debian's zstd tool, each beside what it
must decode to: NAME.zst and NAME.out, and a list of the names.

Usage: make_zstd_frames.py OUT_DIR
"""
import os
import random
import struct
import subprocess
import sys


def text(size, seed):
    rng = random.Random(seed)
    words = [bytes(rng.choice(b"abcdefghij klmnop") for _ in range(rng.randint(2, 9)))
             for _ in range(300)]
    out = bytearray()
    while len(out) < size:
        out += rng.choice(words) + (b"\n" if rng.random() < 0.1 else b" ")
    return bytes(out[:size])


def mixed(size, seed):
    """Text, runs, and incompressible stretches: every block type."""
    rng = random.Random(seed)
    out = bytearray()
    while len(out) < size:
        kind = rng.randrange(3)
        if kind == 0:
            out += text(rng.randint(1000, 60000), rng.random())
        elif kind == 1:
            out += bytes([rng.randrange(256)]) * rng.randint(100, 300000)
        else:
            out += rng.randbytes(rng.randint(100, 200000))
    return bytes(out[:size])


def zstd(data, *options, stdin=False):
    """Through stdin the tool cannot know the size and leaves it out."""
    args = ["zstd", "-q", "-c", *options]
    if stdin:
        return subprocess.run(args, input=data, stdout=subprocess.PIPE, check=True).stdout
    path = os.path.join(OUT, "input.tmp")
    with open(path, "wb") as f:
        f.write(data)
    try:
        return subprocess.run(args + [path], stdout=subprocess.PIPE, check=True).stdout
    finally:
        os.remove(path)


def skippable(payload, nibble=0):
    return struct.pack("<II", 0x184D2A50 | nibble, len(payload)) + payload


def cases():
    small_text = text(20000, 1)
    big_mixed = mixed(3 << 20, 2)
    yield "empty", b"", zstd(b"")
    yield "one_byte", b"A", zstd(b"A")
    for size in (1, 3, 4, 7, 8, 31, 32, 33, 63, 64, 100):
        data = text(size, size)
        yield f"checksum_{size}", data, zstd(data, "--check")
    yield "text_level1", small_text, zstd(small_text, "-1")
    yield "text_level19_no_check", small_text, zstd(small_text, "-19", "--no-check")
    yield "text_streamed", small_text, zstd(small_text, "-3", stdin=True)
    yield "random_raw_blocks", random.Random(3).randbytes(300000), None
    yield "mixed_level3", big_mixed, zstd(big_mixed, "-3")
    yield "mixed_level19", big_mixed, zstd(big_mixed, "-19")
    yield "mixed_window_1k", big_mixed, zstd(big_mixed, "-5", "--zstd=wlog=10", stdin=True)
    yield "mixed_window_16m", big_mixed, zstd(big_mixed, "--ultra", "-22", "--long=24", stdin=True)
    two = text(5000, 4), mixed(200000, 5)
    yield "frames_and_skippable", two[0] + two[1], (
        skippable(b"lead") + zstd(two[0]) + skippable(b"x" * 70000, 7) + zstd(two[1], stdin=True))


def main():
    os.makedirs(OUT, exist_ok=True)
    names = []
    for name, data, frame in cases():
        if frame is None:
            frame = zstd(data, "-3")
        for suffix, content in ((".zst", frame), (".out", data)):
            with open(os.path.join(OUT, name + suffix), "wb") as f:
                f.write(content)
        names.append(name)
    with open(os.path.join(OUT, "list.txt"), "w") as f:
        f.write("\n".join(names) + "\n")


if __name__ == "__main__":
    OUT = sys.argv[1]
    main()
