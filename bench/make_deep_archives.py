#!/usr/bin/env python3
"""Writes the archives whose names are deep or many, for the cost of planning.

  deep64k.zip     one file under a 65,535-byte name of one-letter folders
  deep30x4k.zip   30 files, each under its own 3,999-byte name (2,000 folders)
  names10k.zip    10,000 files under 255-byte names in distinct folders
  rollback60k.zip the 30 deep names (60,000 staged folders), then an entry
                  whose CRC is wrong: the whole tree is rolled back

Usage: make_deep_archives.py OUT_DIR
"""
import os
import sys
import zipfile

FIXED_TIME = (2024, 5, 17, 10, 30, 0)


def add(archive, name, data=b"x", crc=None):
    info = zipfile.ZipInfo(name, FIXED_TIME)
    info.compress_type = zipfile.ZIP_STORED
    archive.writestr(info, data)
    if crc is not None:
        info.CRC = crc  # rewritten in the central directory only


def deep_name(letter, total):
    """Folders of one letter, then a file name, `total` bytes in all."""
    folders = (total - 1) // 2
    return "/".join([letter] * folders) + "/" + ("f" if total % 2 else "ff")


def write(path, entries):
    with zipfile.ZipFile(path, "w") as archive:
        for name, data in entries:
            add(archive, name, data)


def bad_crc_last(path, entries, bad_name):
    """An archive whose last entry's stored CRC (local and central) is wrong."""
    with zipfile.ZipFile(path, "w") as archive:
        for name, data in entries:
            add(archive, name, data)
        info = zipfile.ZipInfo(bad_name, FIXED_TIME)
        archive.writestr(info, b"payload")
    raw = bytearray(open(path, "rb").read())
    good = zipfile.crc32(b"payload").to_bytes(4, "little")
    bad = (zipfile.crc32(b"payload") ^ 1).to_bytes(4, "little")
    at = raw.rfind(good)
    while at != -1:
        raw[at:at + 4] = bad
        at = raw.rfind(good, 0, at)
    open(path, "wb").write(bytes(raw))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write(os.path.join(out, "deep64k.zip"), [(deep_name("a", 65535), b"deep")])
    letters = "abcdefghijklmnopqrstuvwxyzABCD"
    write(os.path.join(out, "deep30x4k.zip"),
          [(deep_name(c, 3999), c.encode()) for c in letters])
    write(os.path.join(out, "names10k.zip"),
          [(("d%05d" % i) + "/" + "n" * 248, b"n") for i in range(10000)])
    bad_crc_last(os.path.join(out, "rollback60k.zip"),
                 [(deep_name(c, 3999), c.encode()) for c in letters], "zz-bad.txt")


if __name__ == "__main__":
    main()
