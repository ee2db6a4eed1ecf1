"""Archives of the methods 7-Zip offers beside deflate: 7z's own for bzip2
and LZMA, record by record for what 7z does not write (xz entries, damage,
LZMA without its end marker), each with what it must give.
"""
import bz2
import io
import os
import random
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


def add_compressed_archives(table, raw_zip):
    files = samples()
    entries = sorted(files.items())
    archive = seven_zip("BZip2", files)
    table.add("bzip2_7z.zip", archive, "ok", entries, "bzip2")
    table.add("bzip2_flipped.zip", flip_in_entry(archive, "text.txt"), "error")
    z = raw_zip()
    stream = bz2.compress(files["text.txt"])
    z.add(b"text.txt", files["text.txt"], method=12, packed=stream[:len(stream) // 2])
    table.add("bzip2_cut.zip", z.build(), "error")
