"""Archives of the methods 7-Zip offers beside deflate: 7z's own for bzip2,
LZMA and PPMd, record by record for what 7z does not write (xz entries, damage,
LZMA without its end marker, the legacy methods from our own writers), each
with what it must give.
"""
import bz2
import io
import lzma
import os
import pathlib
import random
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "codecs" / "tests"))
from implode_writer import BIG_WINDOW, LITERAL_TREE, implode  # noqa: E402
from reduce_writer import reduce  # noqa: E402
from shrink_writer import shrink  # noqa: E402


def samples():
    rng = random.Random(95)
    words = [b"mise ", b"\xc3\xa0 ", b"jour ", b"du ", b"Nimbal ", b"fichier\n"]
    return {
        "text.txt": b"".join(rng.choice(words) for _ in range(40000)),
        "runs.bin": b"".join(bytes([rng.randrange(256)]) * rng.choice([1, 4, 5, 300])
                             for _ in range(2000)),
        "noise.bin": rng.randbytes(30000),
        "empty.txt": b"",
    }


def seven_zip(method, files):
    """A ZIP written by 7z with -mm=METHOD."""
    with tempfile.TemporaryDirectory() as folder:
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        archive = os.path.join(folder, "out.zip")
        subprocess.run(["7z", "a", "-tzip", f"-mm={method}", archive, *sorted(files)],
                       cwd=folder, check=True, stdout=subprocess.DEVNULL)
        with open(archive, "rb") as f:
            return f.read()


def flip_in_entry(archive, name):
    """The archive with one bit of `name`'s compressed data flipped."""
    info = zipfile.ZipFile(io.BytesIO(archive)).getinfo(name)
    start = info.header_offset + 30 + len(info.filename.encode()) + len(info.extra)
    data = bytearray(archive)
    data[start + info.compress_size // 2] ^= 0x20
    return bytes(data)


def add_seven_zip_archives(table, method, feature):
    """FEATURE_7z.zip as 7z writes it, and FEATURE_flipped.zip damaged."""
    files = samples()
    archive = seven_zip(method, files)
    table.add(f"{feature}_7z.zip", archive, "ok", sorted(files.items()), feature)
    table.add(f"{feature}_flipped.zip", flip_in_entry(archive, "text.txt"), "error")
    return files


def add_compressed_archives(table, raw_zip):
    files = add_seven_zip_archives(table, "BZip2", "bzip2")
    z = raw_zip()
    stream = bz2.compress(files["text.txt"])
    z.add(b"text.txt", files["text.txt"], method=12, packed=stream[:len(stream) // 2])
    table.add("bzip2_cut.zip", z.build(), "error")
    add_lzma_archives(table, raw_zip)
    add_xz_archives(table, raw_zip)
    add_legacy_archives(table, raw_zip)
    add_ppmd_archives(table, raw_zip)


def zip_lzma(data, dictionary=None):
    """Method 14's data: prefix, properties, then the stream (with its end
    marker, as Python writes it)."""
    alone = lzma.compress(data, format=lzma.FORMAT_ALONE)
    properties = alone[:5]
    if dictionary is not None:
        properties = properties[:1] + struct.pack("<I", dictionary)
    return b"\x10\x02\x05\x00" + properties + alone[13:]


def add_lzma_archives(table, raw_zip):
    files = add_seven_zip_archives(table, "LZMA", "lzma")
    text = files["text.txt"]
    z = raw_zip()
    # Bit 1 clear: the stream ends at the entry's size, the marker unread.
    z.add(b"text.txt", text, method=14, packed=zip_lzma(text))
    table.add("lzma_size_only.zip", z.build(), "ok", [("text.txt", text)], "lzma")
    for name, packed in (("lzma_cut.zip", zip_lzma(text)[:5000]),
                         ("lzma_bad_prefix.zip", b"\x10\x02\x06\x00" + zip_lzma(text)[4:]),
                         ("lzma_huge_dictionary.zip", zip_lzma(text, 512 << 20))):
        z = raw_zip()
        z.add(b"text.txt", text, method=14, flags=2, packed=packed)
        table.add(name, z.build(), "error")


def xz_with_dictionary(stream, prop):
    """The stream with its first block's LZMA2 dictionary property replaced
    (the header CRC-32 made right again)."""
    size = (stream[12] + 1) * 4
    header = bytearray(stream[12:12 + size])
    at = header.index(b"\x21\x01") + 2  # LZMA2, one property byte
    header[at] = prop
    header[-4:] = struct.pack("<I", zlib.crc32(header[:-4]))
    return stream[:12] + bytes(header) + stream[12 + size:]


def add_xz_archives(table, raw_zip):
    files = samples()
    text, runs = files["text.txt"], files["runs.bin"]
    x86 = bytes(range(256)) * 4 + b"\xe8\x10\x00\x00\x00\xe9\xf0\xff\xff\xff" * 300 + text[:9000]
    streams = [
        ("crc32.txt", text, lzma.compress(text, check=lzma.CHECK_CRC32)),
        ("crc64.bin", runs, lzma.compress(runs, check=lzma.CHECK_CRC64)),
        ("sha256.bin", files["noise.bin"], lzma.compress(files["noise.bin"], check=lzma.CHECK_SHA256)),
        ("none.txt", text[:5000], lzma.compress(text[:5000], check=lzma.CHECK_NONE)),
        ("empty.txt", b"", lzma.compress(b"")),
        ("x86.bin", x86, lzma.compress(x86, filters=[{"id": lzma.FILTER_X86},
                                                      {"id": lzma.FILTER_LZMA2}])),
        ("delta.bin", runs, lzma.compress(runs, filters=[{"id": lzma.FILTER_DELTA, "dist": 4},
                                                         {"id": lzma.FILTER_LZMA2}])),
        ("two-streams.txt", text + runs, lzma.compress(text) + lzma.compress(runs)),
    ]
    z = raw_zip()
    for name, data, stream in streams:
        z.add(name.encode(), data, method=95, packed=stream)
    table.add("xz_python.zip", z.build(), "ok", [(n, d) for n, d, _ in streams], "xz")
    stream = lzma.compress(text, check=lzma.CHECK_CRC64)
    flipped = bytearray(stream)
    flipped[len(stream) // 2] ^= 0x20
    for name, packed in (("xz_flipped.zip", bytes(flipped)), ("xz_cut.zip", stream[:3000]),
                         ("xz_huge_dictionary.zip", xz_with_dictionary(stream, 40))):
        z = raw_zip()
        z.add(b"text.txt", text, method=95, packed=packed)
        table.add(name, z.build(), "error")


def seven_zip_reads(archive):
    """Whether 7z tests every entry of `archive` right."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "legacy.zip")
        with open(path, "wb") as f:
            f.write(archive)
        return subprocess.run(["7z", "t", path], stdout=subprocess.DEVNULL).returncode == 0


def add_legacy_archives(table, raw_zip):
    """Shrink and implode (which 7z checks here), reduce (which it cannot
    read), and their damage."""
    files = samples()
    text, runs = files["text.txt"][:30000], files["runs.bin"][:30000]
    z = raw_zip()
    z.add(b"shrunk.txt", text, method=1, packed=shrink(text))
    for flags in (0, BIG_WINDOW, LITERAL_TREE, BIG_WINDOW | LITERAL_TREE):
        z.add(f"imploded-{flags}.bin".encode(), runs, method=6, flags=flags,
              packed=implode(runs, flags))
    archive = z.build()
    if not seven_zip_reads(archive):
        raise SystemExit("7z does not read legacy_7z_readable.zip")
    entries = [("shrunk.txt", text)] + [(f"imploded-{f}.bin", runs) for f in (0, 2, 4, 6)]
    table.add("legacy_7z_readable.zip", archive, "ok", entries, "shrink,implode")
    z = raw_zip()
    for factor in (1, 2, 3, 4):
        z.add(f"reduced-{factor}.txt".encode(), text, method=1 + factor,
              packed=reduce(text, factor))
    table.add("reduce.zip", z.build(), "ok",
              [(f"reduced-{f}.txt", text) for f in (1, 2, 3, 4)], "reduce")
    bad_tree = bytearray(implode(text, 0))
    bad_tree[1] ^= 0x01  # a bit length changed: the length code over- or under-fills
    for name, method, packed in (("shrink_cut.zip", 1, shrink(text)[:3000]),
                                 ("reduce_cut.zip", 4, reduce(text, 3)[:3000]),
                                 ("implode_bad_tree.zip", 6, bytes(bad_tree))):
        z = raw_zip()
        z.add(b"text.txt", text, method=method, packed=packed)
        table.add(name, z.build(), "error")


def entry_data(archive, name):
    """`name`'s compressed data, found through its local header."""
    info = zipfile.ZipFile(io.BytesIO(archive)).getinfo(name)
    name_length, extra_length = struct.unpack_from("<HH", archive, info.header_offset + 26)
    start = info.header_offset + 30 + name_length + extra_length
    return archive[start:start + info.compress_size]


def add_ppmd_archives(table, raw_zip):
    files = add_seven_zip_archives(table, "PPMd", "ppmd")
    text = files["text.txt"]
    # A 1 MiB model fills up on text with noise in it: restarted, cut off.
    noisy = {"noisy.bin": text[:50000] + files["noise.bin"] * 4 + text[50000:]}
    for restoration in (0, 1):
        archive = seven_zip(f"PPMd:o=16:mem=1m:a={restoration}", noisy)
        table.add(f"ppmd_full_model_{restoration}.zip", archive, "ok", sorted(noisy.items()), "ppmd")
    stream = entry_data(seven_zip("PPMd", {"text.txt": text}), "text.txt")
    header, body = stream[:2], stream[2:]
    damaged = {
        "ppmd_cut.zip": (text, stream[:len(stream) // 2]),
        "ppmd_trailing_byte.zip": (text, stream + b"\0"),
        "ppmd_size_short.zip": (text[:-1], stream),  # no end mark where the size ends
        "ppmd_size_long.zip": (text + b"x", stream),  # the end mark comes early
        "ppmd_order_1.zip": (text, bytes([header[0] & 0xF0, header[1]]) + body),
        "ppmd_freeze.zip": (text, bytes([header[0], header[1] & 0x0F | 0x20]) + body),
    }
    for name, (data, packed) in damaged.items():
        z = raw_zip()
        z.add(b"text.txt", data, method=98, packed=packed)
        table.add(name, z.build(), "error")
