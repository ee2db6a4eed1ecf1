"""PKZIP's methods 2 to 5, reducing with compression factor 1 to 4: LZ77
written as bytes (0x90 escapes a match, 0x90 0x00 is the byte itself),
then each byte coded by the follower set of the byte before it."""
import collections

import lz77_matches
from lsb_bits import LsbBitWriter

ESCAPE = 0x90


def follower_bits(count):
    """Bits of an index into a set of `count` followers (at least one)."""
    return max(1, (count - 1).bit_length())


def escape_matches(data, factor, zeros_before=False):
    """The first stage: bytes, matches of 3 or more at distances up to
    factor * 256 ... as ESCAPE, V [, extra length], low distance byte."""
    length_bits = 8 - factor
    length_mask = (1 << length_bits) - 1

    def expressible(distance, length):
        # V = 0 would read as the escaped byte itself.
        return (distance - 1) >> 8 != 0 or length > 3

    out = bytearray()
    for token in lz77_matches.parse(data, 256 << factor, 3, length_mask + 255 + 3, expressible,
                                    zeros_before):
        if isinstance(token, int):
            out += bytes([token, 0]) if token == ESCAPE else bytes([token])
            continue
        distance, length = token[0] - 1, token[1] - 3
        high = (distance >> 8) << length_bits
        if length >= length_mask:
            out += bytes([ESCAPE, high | length_mask, length - length_mask, distance & 0xFF])
        else:
            out += bytes([ESCAPE, high | length, distance & 0xFF])
    return bytes(out)


def follower_sets(stream, size=32):
    """For each byte, the bytes that most often follow it (or `size` 0: none)."""
    after = collections.defaultdict(collections.Counter)
    last = 0
    for byte in stream:
        after[last][byte] += 1
        last = byte
    return [[b for b, _ in after[j].most_common(size)] for j in range(256)]


def reduce(data, factor, set_size=32, zeros_before=False):
    stream = escape_matches(data, factor, zeros_before)
    sets = follower_sets(stream, set_size)
    out = LsbBitWriter()
    for j in range(255, -1, -1):
        out.write(len(sets[j]), 6)
        for byte in sets[j]:
            out.write(byte, 8)
    last = 0
    for byte in stream:
        followers = sets[last]
        if not followers:
            out.write(byte, 8)
        elif byte in followers:
            out.write(0, 1)
            out.write(followers.index(byte), follower_bits(len(followers)))
        else:
            out.write(1, 1)
            out.write(byte, 8)
        last = byte
    return out.getvalue()
