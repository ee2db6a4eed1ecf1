"""Seeds of the decoder targets of our own codecs: valid streams made by
Python's bz2 and lzma modules, behind the two piece-size fields every such
target reads first (input piece, output piece; little-endian, minus one).
"""
import bz2
import lzma
import struct

PIECES = [(0xFFFF, 0xFFFF), (0, 6), (1000, 0)]


def samples():
    text = b"".join(b"mise \xc3\xa0 jour %d du Nimbal\n" % (i * i % 97) for i in range(600))
    runs = b"".join(bytes([i % 7]) * (i % 260) for i in range(200))
    return [b"", b"a", text, runs, bytes(range(256)) * 8]


def streams():
    for data in samples():
        yield "bzip2", bz2.compress(data, 1)
        yield "lzma", lzma.compress(data, format=lzma.FORMAT_ALONE)
        yield "xz", lzma.compress(data, check=lzma.CHECK_CRC64)
    text = samples()[2]
    yield "lzma", lzma.compress(text, format=lzma.FORMAT_ALONE, filters=[
        {"id": lzma.FILTER_LZMA1, "lc": 1, "lp": 2, "pb": 1, "dict_size": 4096}])
    for check in (lzma.CHECK_NONE, lzma.CHECK_CRC32, lzma.CHECK_SHA256):
        yield "xz", lzma.compress(text, check=check)
    yield "xz", lzma.compress(text, filters=[{"id": lzma.FILTER_X86}, {"id": lzma.FILTER_LZMA2}])
    yield "xz", lzma.compress(text, filters=[{"id": lzma.FILTER_DELTA, "dist": 3},
                                             {"id": lzma.FILTER_LZMA2}])


def codec_seeds(targets):
    """(target, seed) for each target of `targets`."""
    for index, (target, stream) in enumerate(streams()):
        if target in targets:
            yield target, struct.pack("<HH", *PIECES[index % len(PIECES)]) + stream
