#!/usr/bin/env python3
"""Seed inputs for the fuzz targets: the public test archives plus small
ones made here (encrypted ones with 7z, password "fuzz"), the raw entry
streams cut out of them for the decoder target, and entry names.

Usage: make_seeds.py OUTPUT_DIR [CORPUS_DIR [CODEC_TARGET...]]
"""
import io
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

from codec_seeds import codec_seeds
from legacy_seeds import legacy_seeds

MAX_SEED = 128 * 1024
PASSWORD = "fuzz"


def write(folder, name, data):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def zip_bytes(items, compression=zipfile.ZIP_DEFLATED, comment=b"", zip64=False):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", compression) as archive:
        archive.comment = comment
        for info, data in items:
            if isinstance(info, str):
                info = zipfile.ZipInfo(info, (2024, 5, 17, 10, 30, 0))
                info.compress_type = compression
            with archive.open(info, "w", force_zip64=zip64) as out:
                out.write(data)
    return buffer.getvalue()


def streamed_zip():
    """Sizes in data descriptors: written to a stream that cannot seek."""

    class Unseekable(io.RawIOBase):
        def __init__(self):
            self.data = bytearray()

        def writable(self):
            return True

        def write(self, b):
            self.data += b
            return len(b)

    out = Unseekable()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("streamed.txt", b"streamed " * 50)
        archive.writestr("dir/inner.txt", b"inner")
    return bytes(out.data)


def symlink_zip(target):
    link = zipfile.ZipInfo("link")
    link.create_system = 3
    link.external_attr = (0o120777 << 16)
    return zip_bytes([("a/file.txt", b"data"), (link, target.encode())])


def generated_archives():
    text = b"line one\r\nline two\nline three\n" * 20
    yield "plain.zip", zip_bytes([("old.txt", b"new"), ("sub/old.txt", b"new"), ("a/b/c.txt", text)],
                                 comment=b"comment")
    yield "stored.zip", zip_bytes([("dir/", b""), ("dir/x.bin", bytes(range(256)))],
                                  zipfile.ZIP_STORED)
    yield "zip64.zip", zip_bytes([("big.txt", text)], zip64=True)
    yield "streamed.zip", streamed_zip()
    yield "utf8.zip", zip_bytes([("été/ça.txt", "é".encode()), ("Ünï.txt", b"u")])
    yield "traversal.zip", zip_bytes([("../evil.txt", b"x")], zipfile.ZIP_STORED)
    yield "absolute.zip", zip_bytes([("/tmp/evil.txt", b"x")], zipfile.ZIP_STORED)
    yield "link-inside.zip", symlink_zip("a/file.txt")
    yield "link-outside.zip", symlink_zip("../../keep.txt")
    yield "spaces.zip", zip_bytes([("with space.txt", b"s"), ("CON.txt", b"c")])


def encrypted_archives(work):
    """ZipCrypto and AES entries, as 7z writes them."""
    source = work / "src"
    source.mkdir()
    (source / "secret.txt").write_bytes(b"secret text " * 40)
    (source / "tiny.bin").write_bytes(b"\x00\x01")
    for name, method in (("zipcrypto.zip", "ZipCrypto"), ("aes128.zip", "AES128"),
                         ("aes256.zip", "AES256")):
        for level in ("0", "5"):
            target = work / f"{level}-{name}"
            subprocess.run(["7z", "a", "-tzip", f"-p{PASSWORD}", f"-mem={method}", f"-mx={level}",
                            str(target), "secret.txt", "tiny.bin"], cwd=source, check=True,
                           stdout=subprocess.DEVNULL)
            yield target.name, target.read_bytes()


def local_entries(archive):
    """(flags, method, crc, size, dos time, aes extra, data) per entry."""
    try:
        with zipfile.ZipFile(io.BytesIO(archive)) as z:
            infos = z.infolist()
    except (zipfile.BadZipFile, ValueError, OSError, NotImplementedError):
        return  # damaged on purpose
    for info in infos:
        at = info.header_offset
        try:
            (_, _, flags, method, dos_time, _, _, _, _, name_len, extra_len) = struct.unpack_from(
                "<IHHHHHIIIHH", archive, at)
        except struct.error:
            continue
        extra = archive[at + 30 + name_len:at + 30 + name_len + extra_len]
        start = at + 30 + name_len + extra_len
        aes = None
        pos = extra.find(b"\x01\x99\x07\x00")
        if pos >= 0:
            version, _, strength, real_method = struct.unpack_from("<H2sBH", extra, pos + 4)
            aes = (strength, version)
            method = real_method
        data = archive[start:start + info.compress_size]
        yield flags, method, info.CRC, info.file_size, dos_time, aes, data


def decoder_seeds(archives):
    raw = b"deflate me " * 100
    for level in (0, 1, 9):
        squeeze = zlib.compressobj(level, zlib.DEFLATED, -15)
        stream = squeeze.compress(raw) + squeeze.flush()
        crc = zlib.crc32(raw)
        for path in (1, 2):
            yield struct.pack("<BHHIIH", path, 4096, 0, crc, len(raw), 0) + stream
    yield struct.pack("<BHHIIH", 0, 7, 0, zlib.crc32(raw), len(raw), 0) + raw
    for archive in archives:
        for flags, method, crc, size, dos_time, aes, data in local_entries(archive):
            if not flags & 1:
                continue
            deflate = 0x8000 if method == 8 else 0
            head = struct.pack("<HHIIH", 4096, flags | deflate, crc, size, dos_time)
            if aes is None:
                yield bytes([3]) + head + data
            else:
                yield bytes([4]) + head + bytes([aes[0], aes[1] - 1]) + data


def inflate_seeds(archives):
    # A flags byte (bit 0: Deflate64), input and output piece sizes, the stream.
    raw = b"deflate me " * 100 + bytes(range(256)) * 4
    for level, strategy in ((0, 0), (1, 0), (9, 0), (6, zlib.Z_FIXED), (6, zlib.Z_RLE)):
        squeeze = zlib.compressobj(level, zlib.DEFLATED, -15, 8, strategy)
        yield struct.pack("<BHH", 0, 4096, 7) + squeeze.compress(raw) + squeeze.flush()
    for archive in archives:
        for flags, method, crc, size, dos_time, aes, data in local_entries(archive):
            if method in (8, 9) and not flags & 1 and aes is None:
                yield struct.pack("<BHH", method - 8, 511, 4095) + data


NAMES = [
    "a.txt", "dir/", "dir/file", "a/../b", "../x", "/abs", "C:/x", "c:x", "\\\\server\\share",
    "a\\b\\c.txt", "./a/./b", "CON", "aux.txt", "com1", "lpt9.log", "name.", "name ",
    "file:stream", "a<b", "bad\x01name", "été/Ça.TXT", "ÉTÉ/ça.txt", "x" * 300, "a//b",
]


def names_seeds():
    # A rules byte, a pattern line, then (kind byte, name line[, target line]).
    patterns = ["*", "*.txt", "[a-c]*", "[!x]?", "été*", "a.txt"]
    for bits in range(0, 32, 3):
        body = bytearray([bits]) + patterns[bits % len(patterns)].encode() + b"\0"
        for i, name in enumerate(NAMES[bits % 5::2]):
            kind = i % 3
            body += bytes([kind]) + name.encode() + b"\0"
            if kind == 2:
                body += [b"../x", b"b", b"../../..", b"sub/../y"][i % 4] + b"\0"
        yield bytes(body)


def zstd_seeds():
    """A piece-size byte, then frames of the zstd tool: small windows, every block type."""
    text = b"".join(f"{i} {i * i % 613} zstd seed\n".encode() for i in range(3000))
    runs = b"\0" * 5000 + bytes(range(256)) * 8 + b"z" * 3000
    options = (["-1"], ["-19"], ["-3", "--no-check"], ["-5", "--zstd=wlog=10"])
    for data in (b"", b"x", text[:700], text, runs):
        for index, option in enumerate(options):
            frame = subprocess.run(["zstd", "-q", "-c", *option], input=data,
                                   stdout=subprocess.PIPE, check=True).stdout
            yield bytes([(0x00, 0x85, 0xc3, 0x4f)[index]]) + frame


def ppmd_seeds(archives, work):
    """Piece sizes, then PPMd entries' header, size and stream: 7z's, at
    small models (the target allows 1 to 4 MiB), and the corpus's."""
    text = b"".join(b"mise \xc3\xa0 jour %d du Nimbal\n" % (i * i % 97) for i in range(3000))
    mixed = text[:20000] + bytes(range(256)) * 40 + text[20000:]
    for index, (data, parameters) in enumerate(((text, "o=2:mem=1m"), (text, "o=6:mem=2m:a=1"),
                                                (mixed, "o=16:mem=1m"), (mixed, "o=16:mem=1m:a=1"))):
        source = work / f"ppmd-{index}"
        source.write_bytes(data)
        target = work / f"ppmd-{index}.zip"
        subprocess.run(["7z", "a", "-tzip", f"-mm=PPMd:{parameters}", str(target), str(source)],
                       check=True, stdout=subprocess.DEVNULL)
        archives = archives + [target.read_bytes()]
    for archive in archives:
        for flags, method, crc, size, dos_time, aes, data in local_entries(archive):
            if method == 98 and aes is None and not flags & 1 and len(data) > 2:
                yield struct.pack("<HHHI", 0xFFFF, 500, data[0] | data[1] << 8, size) + data[2:]


def corpus_archives(corpus):
    if corpus is None or not corpus.is_dir():
        return
    for path in sorted(corpus.rglob("*")):
        if path.suffix in (".zip", ".zipx", ".notzip") and path.stat().st_size <= MAX_SEED:
            yield path.relative_to(corpus).as_posix().replace("/", "-"), path.read_bytes()


def journal_seeds():
    """Journals as the library writes them, for the destination the target
    lays out, and a few it must refuse."""
    head = "nimbal-unzip journal 1\nphase\t{}\n"
    bodies = [
        "T\tnew\t.nzu0badcafe-0.dir\nF\t1\told.txt\t.nzu0badcafe-0.tmp\t.nzu0badcafe-0.old\n",
        "D\tsub\nF\t0\tsub/x.txt\tsub/.nzu0badcafe-2.tmp\tsub/.nzu0badcafe-2.old\n"
        "T\tsub/n\tsub/.nzu0badcafe-1.dir\n",
        "L\t.nzu0badcafe-0.old\nL\tsub/.nzu12345678-4.old\n",
        "T\tlnk/n\tlnk/.nzu0badcafe-0.dir\nF\t0\tlnk/a\tlnk/.nzu0badcafe-3.tmp\t"
        "lnk/.nzu0badcafe-3.old\n",
        "T\t../victim\tx\n",
    ]
    for phase in ("staging", "committing", "committed"):
        for body in bodies:
            yield (head.format(phase) + body + "end\n").encode()


def main():
    out = pathlib.Path(sys.argv[1])
    corpus = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else None
    shutil.rmtree(out, ignore_errors=True)
    with tempfile.TemporaryDirectory() as temp:
        encrypted = list(encrypted_archives(pathlib.Path(temp)))
    made = list(generated_archives()) + encrypted
    archives = made + list(corpus_archives(corpus))
    with tempfile.TemporaryDirectory() as temp:
        ppmd = list(ppmd_seeds([data for _, data in archives], pathlib.Path(temp)))
    for index, (name, data) in enumerate(archives):
        write(out / "archive", name, data)
        # The extraction target reads an options byte first: ours are
        # extracted to disk, the others spread over every mode.
        options = 0 if index < len(made) else [0, 1, 2, 4, 8, 16, 0xa0, 0xc0, 0xe0][index % 9]
        write(out / "extract", name, bytes([options]) + data)
    for index, seed in enumerate(decoder_seeds([data for _, data in archives])):
        write(out / "decoder", f"seed-{index:03}", seed)
    for index, seed in enumerate(inflate_seeds([data for _, data in archives])):
        write(out / "inflate", f"seed-{index:03}", seed)
    for index, seed in enumerate(names_seeds()):
        write(out / "names", f"seed-{index:03}", seed)
    for index, seed in enumerate(journal_seeds()):
        write(out / "journal", f"seed-{index:03}", seed)
    for index, seed in enumerate(zstd_seeds()):
        write(out / "zstd", f"seed-{index:03}", seed)
    for index, seed in enumerate(legacy_seeds()):
        write(out / "legacy", f"seed-{index:03}", seed)
    for index, seed in enumerate(ppmd):
        write(out / "ppmd", f"seed-{index:03}", seed)
    for index, (target, seed) in enumerate(codec_seeds(sys.argv[3:])):
        write(out / target, f"seed-{index:03}", seed)
    for target in ("archive", "extract", "decoder", "names", "journal", "zstd", "inflate", "legacy",
                   "ppmd"):
        print(f"{target}: {len(os.listdir(out / target))} seeds")


if __name__ == "__main__":
    main()
