#!/usr/bin/env python3
"""Shrink, reduce and implode streams of our own writers, for the codec
tests: NAME.in is the stream, NAME.out what it decodes to, and table.txt
lists NAME METHOD FLAGS. No tool at hand writes these methods; 7-Zip reads
shrink and implode, so every such stream is put in a ZIP and tested with
7z first (7-Zip cannot read reduce: those streams have no other judge).

Usage: make_legacy_streams.py OUTPUT_DIR
"""
import pathlib
import random
import struct
import subprocess
import sys
import tempfile
import zlib

from implode_writer import BIG_WINDOW, LITERAL_TREE, implode
from reduce_writer import reduce
from shrink_writer import shrink


def samples():
    rng = random.Random(6)
    words = [b"mise ", b"\xc3\xa0 ", b"jour ", b"du ", b"Nimbal ", b"fichier\n", b"\x90"]
    return {
        "text": b"".join(rng.choice(words) for _ in range(8000)),
        # Runs long enough for every longest length, and the escape byte.
        "runs": b"".join(bytes([rng.choice([0x90, rng.randrange(256)])]) *
                         rng.choice([1, 2, 3, 4, 64, 70, 400]) for _ in range(600)),
        "noise": rng.randbytes(20000),
        "one": b"x",
        "empty": b"",
        "zeros-first": bytes(40) + b"abcabc" * 30 + bytes(500),
    }


def streams(data):
    for name in ("text", "runs", "noise", "one", "empty"):
        yield f"shrink-{name}", 1, 0, shrink(data[name]), data[name]
    # Partial clears before the table is full, two in a row among them.
    yield "shrink-cleared", 1, 0, shrink(data["text"][:6000], clear_at=(50, 400, 401)), \
        data["text"][:6000]
    yield "shrink-repeats", 1, 0, shrink(b"a" * 9000 + b"ab" * 3000), b"a" * 9000 + b"ab" * 3000
    for factor in (1, 2, 3, 4):
        for name in ("text", "runs", "noise"):
            yield f"reduce{factor}-{name}", 1 + factor, 0, reduce(data[name], factor), data[name]
        yield f"reduce{factor}-zeros-first", 1 + factor, 0, \
            reduce(data["zeros-first"], factor, zeros_before=True), data["zeros-first"]
    for set_size in (1, 2, 3, 5, 17):
        yield f"reduce2-sets-of-{set_size}", 3, 0, reduce(data["text"][:9000], 2, set_size), \
            data["text"][:9000]
    for flags in (0, BIG_WINDOW, LITERAL_TREE, BIG_WINDOW | LITERAL_TREE):
        for name in ("text", "runs", "noise", "one", "zeros-first"):
            zeros = name == "zeros-first"
            yield f"implode{flags}-{name}", 6, flags, implode(data[name], flags, zeros), data[name]


def zip_archive(entries):
    """Local headers, data and the central directory, each entry stored as given."""
    body, central = bytearray(), bytearray()
    for name, method, flags, stream, data in entries:
        fields = struct.pack("<HHHHHIII", 20, flags, method, 0, 0x5821, zlib.crc32(data),
                             len(stream), len(data))
        header = struct.pack("<HH", len(name), 0) + name.encode()
        central += (b"PK\x01\x02\x14\x00" + fields + header[:4] + bytes(10) +
                    struct.pack("<I", len(body)) + name.encode())
        body += b"PK\x03\x04" + fields + header + stream
    return bytes(body + central) + struct.pack(
        "<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(central), len(body), 0)


def check_with_7z(entries):
    readable = [e for e in entries if e[1] in (1, 6)]
    with tempfile.TemporaryDirectory() as folder:
        path = pathlib.Path(folder) / "legacy.zip"
        path.write_bytes(zip_archive(readable))
        result = subprocess.run(["7z", "t", str(path)], stdout=subprocess.PIPE, text=True)
        if result.returncode != 0 or f"Files: {len(readable)}" not in result.stdout:
            sys.exit("7z does not read our legacy streams:\n" + result.stdout)


def main():
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    entries = list(streams(samples()))
    check_with_7z(entries)
    lines = []
    for name, method, flags, stream, data in entries:
        (out / f"{name}.in").write_bytes(stream)
        (out / f"{name}.out").write_bytes(data)
        lines.append(f"{name} {method} {flags}\n")
    (out / "table.txt").write_text("".join(lines))


if __name__ == "__main__":
    main()
