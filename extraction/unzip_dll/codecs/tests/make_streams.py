#!/usr/bin/env python3
"""Raw compressed streams for the codec tests, made with Python's own bz2
and lzma modules, and PPMd entry data (its 2-byte header, then the stream)
out of ZIP files written by 7z: NAME.in is the stream, NAME.out what it
decodes to, and table.txt lists the names.

Usage: make_streams.py OUTPUT_DIR
"""
import bz2
import io
import lzma
import pathlib
import random
import struct
import subprocess
import sys
import tempfile
import zipfile


def samples():
    rng = random.Random(14)
    words = [b"mise ", b"\xc3\xa0 ", b"jour ", b"du ", b"Nimbal ", b"fichier\n", b"0123 "]
    text = b"".join(rng.choice(words) for _ in range(60000))
    runs = b"".join(bytes([rng.randrange(256)]) * rng.choice([1, 3, 4, 5, 255, 259, 260, 1000])
                    for _ in range(3000))
    noise = rng.randbytes(70000)
    return {"empty": b"", "one": b"x", "text": text, "runs": runs, "noise": noise}


def bzip2_streams(data):
    for name, payload in data.items():
        yield f"bzip2-{name}-9", bz2.compress(payload, 9), payload
    yield "bzip2-text-1", bz2.compress(data["text"], 1), data["text"]


def xz_streams(data):
    checks = {"none": lzma.CHECK_NONE, "crc32": lzma.CHECK_CRC32, "crc64": lzma.CHECK_CRC64,
              "sha256": lzma.CHECK_SHA256}
    for check_name, check in checks.items():
        yield f"xz-text-{check_name}", lzma.compress(data["text"], check=check), data["text"]
    for name in ("empty", "one", "runs", "noise"):
        yield f"xz-{name}", lzma.compress(data[name]), data[name]
    x86 = bytes(range(256)) * 8 + b"\xe8\x10\x00\x00\x00\xe9\xf0\xff\xff\xff" * 500 + data["text"][:20000]
    filters = {
        "x86": [{"id": lzma.FILTER_X86}, {"id": lzma.FILTER_LZMA2, "preset": 6}],
        "delta": [{"id": lzma.FILTER_DELTA, "dist": 4}, {"id": lzma.FILTER_LZMA2, "preset": 6}],
        "x86-delta": [{"id": lzma.FILTER_X86}, {"id": lzma.FILTER_DELTA, "dist": 2},
                      {"id": lzma.FILTER_LZMA2}],
    }
    for name, chain in filters.items():
        yield f"xz-{name}", lzma.compress(x86, filters=chain), x86
    # Uncompressed LZMA2 chunks: noise is not worth compressing.
    yield "xz-stored-chunks", lzma.compress(data["noise"] + data["text"][:5000]), \
        data["noise"] + data["text"][:5000]
    # Concatenated streams, the second after stream padding.
    two = lzma.compress(data["text"][:30000]) + bytes(8) + lzma.compress(data["runs"],
                                                                          check=lzma.CHECK_CRC32)
    yield "xz-two-streams", two, data["text"][:30000] + data["runs"]


def lzma_streams(data):
    # The .lzma header: properties byte, dictionary size, size or all ones.
    for name in ("empty", "one", "text", "runs", "noise"):
        yield f"lzma-{name}", lzma.compress(data[name], format=lzma.FORMAT_ALONE), data[name]
    props = [{"id": lzma.FILTER_LZMA1, "lc": 0, "lp": 2, "pb": 2, "dict_size": 1 << 16},
             {"id": lzma.FILTER_LZMA1, "lc": 4, "lp": 0, "pb": 0, "dict_size": 4096}]
    for i, filt in enumerate(props):
        yield f"lzma-text-props{i}", lzma.compress(data["text"], format=lzma.FORMAT_ALONE,
                                                    filters=[filt]), data["text"]


def seven_zip_ppmd(data, parameters):
    """The data of the one entry of a ZIP that 7z writes with -mm=PPMd:PARAMETERS."""
    with tempfile.TemporaryDirectory() as folder:
        source = pathlib.Path(folder) / "data"
        source.write_bytes(data)
        archive = pathlib.Path(folder) / "out.zip"
        subprocess.run(["7z", "a", "-tzip", f"-mm=PPMd:{parameters}", str(archive), str(source)],
                       check=True, stdout=subprocess.DEVNULL)
        zipped = archive.read_bytes()
    info = zipfile.ZipFile(io.BytesIO(zipped)).infolist()[0]
    if info.compress_type != 98:
        sys.exit(f"7z wrote method {info.compress_type}, not PPMd")
    name_length, extra_length = struct.unpack_from("<HH", zipped, info.header_offset + 26)
    start = info.header_offset + 30 + name_length + extra_length
    return zipped[start:start + info.compress_size]


def ppmd_streams(data):
    # 7z stores what PPMd does not shrink: noise only goes in among text.
    text = data["text"]
    noise = data["noise"]
    mixed = text[:60000] + noise + text[60000:120000] + noise[::-1] + text[120000:180000]
    for order in (2, 6, 16):
        yield f"ppmd-text-o{order}", seven_zip_ppmd(text, f"o={order}"), text
    yield "ppmd-short-o4", seven_zip_ppmd(text[:20000], "o=4"), text[:20000]
    yield "ppmd-runs-o8", seven_zip_ppmd(data["runs"], "o=8:mem=2m"), data["runs"]
    # A 1 MiB model fills up: restarted (a=0) or cut off (a=1).
    for restoration in (0, 1):
        yield (f"ppmd-mixed-o16-a{restoration}",
               seven_zip_ppmd(mixed, f"o=16:mem=1m:a={restoration}"), mixed)


def main():
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    data = samples()
    names = []
    for producer in (bzip2_streams, lzma_streams, xz_streams, ppmd_streams):
        for name, stream, payload in producer(data):
            (out / f"{name}.in").write_bytes(stream)
            (out / f"{name}.out").write_bytes(payload)
            names.append(name)
    (out / "table.txt").write_text("".join(n + "\n" for n in names))


if __name__ == "__main__":
    main()
