"""Seeds of the legacy target: streams of our shrink, reduce and implode
writers behind the fields the target reads first (method byte, declared
size, input and output piece sizes)."""
import pathlib
import struct
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "codecs" / "tests"))
from implode_writer import implode  # noqa: E402
from reduce_writer import reduce  # noqa: E402
from shrink_writer import shrink  # noqa: E402

PIECES = [(0xFFFF, 0xFFFF), (0, 6), (1000, 0)]


def samples():
    text = b"".join(b"mise \xc3\xa0 jour %d du Nimbal\n" % (i * i % 97) for i in range(300))
    runs = b"".join(bytes([i % 7 + 0x8e]) * (i % 330) for i in range(60))
    return [b"a", text, runs, bytes(range(256)) * 4]


def streams():
    """(method selector byte, data, stream)."""
    for data in samples():
        yield 0, data, shrink(data, clear_at=(40, 41))
        for factor in (1, 2, 3, 4):
            yield factor, data, reduce(data, factor, set_size=1 + 10 * factor)
        for flag_bits in range(4):
            yield 5 | flag_bits << 4, data, implode(data, flag_bits << 1)


def legacy_seeds():
    for index, (selector, data, stream) in enumerate(streams()):
        in_piece, out_piece = PIECES[index % len(PIECES)]
        yield struct.pack("<BIHH", selector, len(data), in_piece, out_piece) + stream
