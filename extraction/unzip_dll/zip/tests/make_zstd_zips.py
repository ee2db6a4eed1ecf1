#!/usr/bin/env python3
"""Writes ZIP archives of Zstandard entries (methods 93 and 20) and their
table (format of corpus_table.py). Python's zipfile writes no Zstandard,
so the frames come from Debian's zstd tool and are wrapped here.

Usage: make_zstd_zips.py OUT_DIR
"""
import hashlib
import os
import random
import struct
import subprocess
import sys
import zlib

DOS_TIME, DOS_DATE = (9 << 11) | (30 << 5), ((2024 - 1980) << 9) | (3 << 5) | 1


def zstd(data, *options):
    """Through stdin: the frame then leaves its content size out."""
    return subprocess.run(["zstd", "-q", "-c", *options], input=data, stdout=subprocess.PIPE,
                          check=True).stdout


def zstd_sized(data, level):
    """The frame declares its content size, as with a file argument."""
    return zstd(data, f"-{level}", f"--stream-size={len(data)}")


def text(size, seed):
    """Numbered lines: compressible, with matches near and far."""
    lines = (f"{seed}:{i} {i * 7919 % 1009} {'abc' * (i % 5)}\n".encode() for i in range(size))
    return b"".join(lines)[:size]


def write_zip(path, entries):
    """entries: (name, method, data, packed). Local headers, central directory, end record."""
    body, central = bytearray(), bytearray()
    for name, method, data, packed in entries:
        raw = name.encode()
        fields = struct.pack("<HHHHHIII", 63, 0, method, DOS_TIME, DOS_DATE,
                             zlib.crc32(data), len(packed), len(data))
        offset = len(body)
        body += b"PK\x03\x04" + fields + struct.pack("<HH", len(raw), 0) + raw + packed
        central += (b"PK\x01\x02" + struct.pack("<H", 63) + fields +
                    struct.pack("<HHHHHI", len(raw), 0, 0, 0, 0, 0o100644 << 16) +
                    struct.pack("<I", offset) + raw)
    end = b"PK\x05\x06" + struct.pack("<HHHHIIH", 0, 0, len(entries), len(entries), len(central),
                                      len(body), 0)
    with open(path, "wb") as f:
        f.write(body + central + end)


def table_lines(file, expect, entries):
    lines = [f"A {file} {expect} - zstd"]
    for name, _, data, _ in entries:
        lines.append(f"E 0 file {len(data)} {hashlib.sha256(data).hexdigest()} {name}")
    return lines


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    small, big = text(30000, 1), text(400000, 2) + random.Random(3).randbytes(150000)
    skippable = struct.pack("<II", 0x184D2A5F, 3) + b"abc"
    archives = {
        "zstd-methods.zip": ("ok", [
            ("method93.txt", 93, small, zstd_sized(small, 19)),
            ("method20.txt", 20, small, zstd(small, "-3")),
            ("empty.txt", 93, b"", zstd_sized(b"", 3)),
            ("frames.bin", 93, small + big,
             zstd_sized(small, 1) + skippable + zstd(big, "-3", "--no-check")),
        ]),
    }
    bad = zstd_sized(small, 3)
    bad = bad[:-1] + bytes([bad[-1] ^ 0x40])  # the checksum's last byte
    archives["zstd-bad-checksum.zip"] = ("error", [("bad.txt", 93, small, bad)])
    # A 512 MiB window (exponent 19) before a raw block: refused, not allocated.
    huge = b"\x28\xb5\x2f\xfd\x00\x98" + struct.pack("<I", 5 << 3 | 1)[:3] + b"hello"
    archives["zstd-window-512m.zip"] = ("error", [("huge.txt", 93, b"hello", huge)])
    lines = []
    for file, (expect, entries) in archives.items():
        write_zip(os.path.join(out_dir, file), entries)
        lines += table_lines(file, expect, entries)
    with open(os.path.join(out_dir, "table.txt"), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
