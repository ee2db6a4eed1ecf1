#!/usr/bin/env python3
"""Writes the lists of entries that the floor and the bare Win32 loop read.

  floor:     METHOD OFFSET COMPRESSED SIZE<TAB>NAME per file, OFFSET being
             where the entry's data starts (read from its local header,
             whose extra field may differ from the central directory's)
  bare loop: "D<TAB>folder" per folder, parents first, then
             "F<TAB>size<TAB>name" per file

Also checks a folder extracted from an archive against it: every file
there with the entry's size and CRC-32, and nothing else.

Usage: manifest.py floor|bare ARCHIVE OUT
       manifest.py check ARCHIVE FOLDER
"""
import os
import struct
import sys
import zipfile
import zlib

LOCAL_HEADER = struct.Struct("<4s22xHH")


def files(zf):
    return [i for i in zf.infolist() if not i.is_dir()]


def data_offset(archive_file, info):
    archive_file.seek(info.header_offset)
    signature, name_length, extra_length = LOCAL_HEADER.unpack(
        archive_file.read(LOCAL_HEADER.size))
    if signature != b"PK\x03\x04":
        raise SystemExit(f"no local header for {info.filename}")
    return info.header_offset + LOCAL_HEADER.size + name_length + extra_length


def floor_lines(archive):
    with zipfile.ZipFile(archive) as zf, open(archive, "rb") as raw:
        for info in files(zf):
            yield (f"{info.compress_type} {data_offset(raw, info)} {info.compress_size} "
                   f"{info.file_size}\t{info.filename}")


def bare_lines(archive):
    with zipfile.ZipFile(archive) as zf:
        entries = files(zf)
    folders = set()
    for info in entries:
        parts = info.filename.split("/")[:-1]
        folders.update("/".join(parts[:n]) for n in range(1, len(parts) + 1))
    yield from (f"D\t{f}" for f in sorted(folders, key=lambda f: (f.count("/"), f)))
    yield from (f"F\t{i.file_size}\t{i.filename}" for i in entries)


def write_cached(lines, archive, out):
    """Writes OUT unless it is newer than ARCHIVE."""
    if os.path.exists(out) and os.path.getmtime(out) >= os.path.getmtime(archive):
        return
    tmp = out + ".part"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        for line in lines:
            f.write(line + "\n")
    os.replace(tmp, out)


def crc_of(path):
    crc = 0
    with open(path, "rb") as f:
        while block := f.read(1 << 22):
            crc = zlib.crc32(block, crc)
    return crc


def check(archive, folder, contents=True):
    """The differences between FOLDER and ARCHIVE's files, empty when none;
    with CONTENTS false, names and sizes only."""
    problems = []
    with zipfile.ZipFile(archive) as zf:
        wanted = {i.filename: i for i in files(zf)}
    found = set()
    for top, _, names in os.walk(folder):
        for name in names:
            found.add(os.path.relpath(os.path.join(top, name), folder).replace(os.sep, "/"))
    problems += [f"missing: {n}" for n in sorted(wanted.keys() - found)]
    problems += [f"not in the archive: {n}" for n in sorted(found - wanted.keys())]
    for name in sorted(wanted.keys() & found):
        path = os.path.join(folder, name)
        if os.path.getsize(path) != wanted[name].file_size:
            problems.append(f"size differs: {name}")
        elif contents and crc_of(path) != wanted[name].CRC:
            problems.append(f"CRC-32 differs: {name}")
    return problems


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("floor", "bare", "check"):
        raise SystemExit(__doc__)
    kind, archive, out = sys.argv[1:]
    if kind == "check":
        problems = check(archive, out)
        print("\n".join(problems[:20]) or "same files, sizes and CRC-32")
        raise SystemExit(1 if problems else 0)
    write_cached((floor_lines if kind == "floor" else bare_lines)(archive), archive, out)


if __name__ == "__main__":
    main()
