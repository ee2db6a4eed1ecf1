#!/usr/bin/env python3
"""Writes bzip2-blocks.zip: one entry whose bzip2 stream is one large block
(about 38 MB out) followed by many tiny ones, the shape that made the decoder move its unread
input after every block. Same bytes on every run.

bzip2 itself cuts blocks at 100-900 kB only, so the stream is spliced from
the blocks of streams that Python's bz2 writes: a block's bits do not
depend on where it stands, only the stream's combined CRC does.

Usage: make_bzip2_blocks.py OUT_DIR [--tiny COUNT]
"""
import argparse
import bz2
import os
import random
import struct
import zlib

END_MAGIC = format(0x177245385090, "048b")


def bits_of(data):
    return "".join(format(byte, "08b") for byte in data)


def only_block(data):
    """The bits of the single block of `data`'s stream, and its CRC."""
    stream = bits_of(bz2.compress(data, 9))
    end = stream.rindex(END_MAGIC)
    block = stream[32:end]
    return block, int(block[48:80], 2)


def spliced_stream(blocks):
    combined = 0
    parts = ["".join(format(c, "08b") for c in b"BZh9")]
    for bits, crc in blocks:
        parts.append(bits)
        combined = (((combined << 1) | (combined >> 31)) & 0xFFFFFFFF) ^ crc
    parts.append(END_MAGIC + format(combined, "032b"))
    stream = "".join(parts)
    stream += "0" * (-len(stream) % 8)
    return int(stream, 2).to_bytes(len(stream) // 8, "big")


def zip_of(name, stream, data):
    crc = zlib.crc32(data)
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 46, 0, 12, 0, 0x21, crc, len(stream),
                        len(data), len(name), 0) + name
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 46, 46, 0, 12, 0, 0x21, crc,
                          len(stream), len(data), len(name), 0, 0, 0, 0, 0, 0) + name
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central),
                      len(local) + len(stream), 0)
    return local + stream + central + end


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out_dir")
    parser.add_argument("--tiny", type=int, default=100_000)
    args = parser.parse_args()
    rng = random.Random(21)
    # Runs that the first run-length stage folds five to one: one block
    # whose output is long enough for the input buffer to fill behind it.
    large = b"".join(bytes([rng.getrandbits(8)]) * 255 for _ in range(150_000))
    tiny = b"tiny block\n"
    blocks = [only_block(large)] + [only_block(tiny)] * args.tiny
    stream = spliced_stream(blocks)
    data = large + tiny * args.tiny
    assert bz2.decompress(stream) == data
    os.makedirs(args.out_dir, exist_ok=True)
    with open(os.path.join(args.out_dir, "bzip2-blocks.zip"), "wb") as f:
        f.write(zip_of(b"blocks.bin", stream, data))


if __name__ == "__main__":
    main()
