"""Archives of the methods 7-Zip offers beside deflate: 7z's own for bzip2
and LZMA, record by record for what 7z does not write (xz entries, damage,
LZMA without its end marker), each with what it must give.
"""
import bz2
import io
import lzma
import os
import random
import struct
import subprocess
import tempfile
import zipfile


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
