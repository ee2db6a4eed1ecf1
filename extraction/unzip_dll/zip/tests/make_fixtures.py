#!/usr/bin/env python3
"""Writes the reader's test archives and their table (format of corpus_table.py).

Most archives are written record by record, so that each shows one thing a
reader must get right (or refuse); a few come from Python's zipfile.
Usage: make_fixtures.py OUT_DIR
"""
import hashlib
import io
import os
import struct
import sys
import zipfile
import zlib

from compressed_archives import add_compressed_archives

DOS_TIME, DOS_DATE = (13 << 11) | (45 << 5) | 15, ((2024 - 1980) << 9) | (5 << 5) | 17


def content(tag, size=3000):
    """Deterministic, somewhat compressible bytes."""
    out, i = bytearray(), 0
    while len(out) < size:
        out += f"{tag} line {i} {i * i % 977}\n".encode()
        i += 1
    return bytes(out[:size])


class Entry:
    def __init__(self, raw_name, data, method=8, **kw):
        self.raw_name, self.data, self.method = raw_name, data, method
        self.local_name = kw.get("local_name", raw_name)
        self.flags = kw.get("flags", 0)
        self.local_extra = kw.get("local_extra", b"")
        self.central_extra = kw.get("central_extra", b"")
        self.descriptor = kw.get("descriptor")  # sig32, nosig32, sig64, nosig64
        self.descriptor_crc = kw.get("descriptor_crc")
        self.made_by = kw.get("made_by", 20)
        self.external = kw.get("external", 0)
        self.internal = kw.get("internal", 0)
        self.zip64 = kw.get("zip64", False)
        self.declared_size = kw.get("declared_size")
        self.local_offset = kw.get("local_offset")  # central points elsewhere
        self.cut = kw.get("cut", 0)  # bytes dropped from the end of the data
        self.given_packed = kw.get("packed")  # compressed elsewhere
        if self.descriptor:
            self.flags |= 8

    def packed(self):
        if self.given_packed is not None:
            packed = self.given_packed
        elif self.method == 8:
            c = zlib.compressobj(6, zlib.DEFLATED, -15)
            packed = c.compress(self.data) + c.flush()
        else:
            packed = self.data
        return packed[:len(packed) - self.cut]


class RawZip:
    """Writes local headers, data, descriptors, central directory, end records."""

    def __init__(self):
        self.entries = []

    def add(self, *args, **kw):
        self.entries.append(Entry(*args, **kw))

    def build(self, prefix=b"", junk=b"", comment=b"", zip64_end=False, start=0):
        """`start`: where the archive will sit in its file, offsets included."""
        body, central = bytearray(prefix), bytearray()
        for e in self.entries:
            offset, packed = start + len(body) - len(prefix), e.packed()
            crc = zlib.crc32(e.data)
            usize = e.declared_size if e.declared_size is not None else len(e.data)
            body += self.local(e, crc, len(packed), usize) + packed
            body += self.descriptor(e, crc, len(packed), usize)
            if e.local_offset is not None:
                offset = e.local_offset
            central += self.central(e, crc, len(packed), usize, offset)
        directory = start + len(body) - len(prefix)
        body += central
        if zip64_end:
            end64 = start + len(body) - len(prefix)
            body += struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0,
                                len(self.entries), len(self.entries), len(central), directory)
            body += struct.pack("<IIQI", 0x07064B50, 0, end64, 1)
            count, size, where = 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF
        else:
            count, size, where = len(self.entries), len(central), directory
        body += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, size, where,
                            len(comment)) + comment
        return bytes(body + junk)

    @staticmethod
    def local(e, crc, csize, usize):
        extra = e.local_extra
        if e.zip64:
            extra = struct.pack("<HHQQ", 1, 16, usize, csize) + extra
            csize = usize = 0xFFFFFFFF
        if e.descriptor:
            crc, csize, usize = 0, (0 if not e.zip64 else csize), (0 if not e.zip64 else usize)
        return struct.pack("<IHHHHHIIIHH", 0x04034B50, 45 if e.zip64 else 20, e.flags,
                           e.method, DOS_TIME, DOS_DATE, crc, csize, usize,
                           len(e.local_name), len(extra)) + e.local_name + extra

    @staticmethod
    def descriptor(e, crc, csize, usize):
        if not e.descriptor:
            return b""
        crc = e.descriptor_crc if e.descriptor_crc is not None else crc
        sizes = struct.pack("<QQ" if "64" in e.descriptor else "<II", csize, usize)
        sig = struct.pack("<I", 0x08074B50) if e.descriptor.startswith("sig") else b""
        return sig + struct.pack("<I", crc) + sizes

    @staticmethod
    def central(e, crc, csize, usize, offset):
        extra = e.central_extra
        if e.zip64:
            extra = struct.pack("<HHQQQ", 1, 24, usize, csize, offset) + extra
            csize = usize = offset = 0xFFFFFFFF
        return struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, e.made_by, 45 if e.zip64 else 20,
                           e.flags, e.method, DOS_TIME, DOS_DATE, crc, csize, usize,
                           len(e.raw_name), len(extra), 0, 0, e.internal, e.external,
                           offset) + e.raw_name + extra


def unicode_path(raw_name, name, crc_of=None):
    crc = zlib.crc32(crc_of if crc_of is not None else raw_name)
    data = struct.pack("<BI", 1, crc) + name.encode()
    return struct.pack("<HH", 0x7075, len(data)) + data


class Table:
    def __init__(self, out_dir):
        self.out_dir, self.lines = out_dir, []

    def add(self, file, data, expect, entries=(), features="-"):
        with open(os.path.join(self.out_dir, file), "wb") as f:
            f.write(data)
        self.add_line(file, expect, entries, features)

    def add_line(self, file, expect, entries, features):
        self.lines.append(f"A {file} {expect} - {features}")
        for name, body in entries:
            kind = "dir" if name.endswith("/") else "file"
            sha = hashlib.sha256(body).hexdigest()
            self.lines.append(f"E 0 {kind} {len(body)} {sha} {name}")

    def add_sparse(self, file, start, data, entries, features):
        """The archive at `start` of its file, after a hole (a sparse file)."""
        with open(os.path.join(self.out_dir, file), "wb") as f:
            f.seek(start)
            f.write(data)
        self.add_line(file, "ok", entries, features)

    def write(self):
        with open(os.path.join(self.out_dir, "table.txt"), "w", encoding="utf-8") as f:
            f.write("\n".join(self.lines) + "\n")


def names_archive():
    z = RawZip()
    a, b, c, d = content("a", 500), content("b"), content("c", 10), content("d", 0)
    z.add(b"caf\x82.txt", a)  # code page 437: e acute
    z.add("naïve/日本.txt".encode(), b, flags=0x800)
    z.add(b"old.txt", c, method=0, central_extra=unicode_path(b"old.txt", "ünï.txt"))
    # A stale Unicode path (its CRC is of another name) is ignored.
    z.add(b"r\x82sum\x82.txt", d,
          central_extra=unicode_path(b"x", "wrong.txt", crc_of=b"other"))
    return z.build(), [("café.txt", a), ("naïve/日本.txt", b), ("ünï.txt", c), ("résumé.txt", d)]


def descriptors_archive(bad_crc=False):
    z, entries = RawZip(), []
    for kind in ("sig32", "nosig32", "sig64", "nosig64"):
        data = content(kind, 2000)
        z.add(kind.encode(), data, descriptor=kind, zip64="64" in kind,
              descriptor_crc=1234 if bad_crc and kind == "nosig32" else None)
        entries.append((kind, data))
    return z.build(), entries


def zip64_archive(prefix=b"", start=0):
    z, entries = RawZip(), []
    for i in range(3):
        data = content(f"z{i}", 1000 * (i + 1))
        z.add(f"z{i}.bin".encode(), data, method=8 if i else 0, zip64=True)
        entries.append((f"z{i}.bin", data))
    return z.build(prefix=prefix, zip64_end=True, start=start), entries


def python_archive(prefix=b"", junk=b"", streamed=False):
    """Python's zipfile: with a stub before it, junk after, or streamed."""
    class Unseekable(io.RawIOBase):
        def __init__(self):
            self.buffer = bytearray()

        def writable(self):
            return True

        def write(self, b):
            self.buffer += b
            return len(b)

    out = Unseekable() if streamed else io.BytesIO()
    entries = [("dir/", b""), ("dir/one.txt", content("one")), ("two.bin", content("two", 70000))]
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.comment = b"archive comment"
        for name, data in entries:
            z.writestr(name, data)
    data = bytes(out.buffer) if streamed else out.getvalue()
    if prefix:  # a self-extractor stub: offsets stay relative to the archive
        data = prefix + data
    return data + junk, entries


def overlapping_archives():
    a = content("bomb", 4000)
    shared = RawZip()
    shared.add(b"first", a)
    shared.add(b"second", a, local_offset=0)  # same local header, other name
    # The second local header hides inside the first entry's stored data.
    inner = RawZip()
    inner.add(b"kernel", a)
    inner_bytes = inner.build()
    kernel = inner_bytes[:inner_bytes.index(b"PK\x01\x02")]
    quoted = RawZip()
    quoted.add(b"outer", kernel, method=0)
    quoted.add(b"kernel", a, local_offset=30 + len(b"outer"))
    return shared.build(), quoted.build()


def hostile_archives():
    out = {}
    z = RawZip()
    z.add(b"short", content("s", 100), method=0, declared_size=40)
    out["size_lie.zip"] = z.build()
    z = RawZip()
    z.add(b"ts", content("t", 10), central_extra=struct.pack("<HH", 0x5455, 0))
    out["bad_timestamp.zip"] = z.build()
    z = RawZip()
    z.add(b"z", content("z", 10), central_extra=struct.pack("<HHI", 1, 4, 0))
    z.entries[0].zip64 = False
    data = bytearray(z.build())
    # Mask the central sizes although the ZIP64 field holds no size.
    at = data.index(b"PK\x01\x02") + 20
    data[at:at + 8] = b"\xff" * 8
    out["zip64_missing.zip"] = bytes(data)
    # A local header said to lie a byte short of 2^64: no sum may wrap it
    # back into the archive read so far.
    z = RawZip()
    z.add(b"first", content("f", 100))
    z.add(b"far", content("r", 100), zip64=True, local_offset=2**64 - 1)
    out["offset_near_2_64.zip"] = z.build()
    out.update(name_disagreements())
    return out


def name_disagreements():
    """One name in the local header, another in the directory: a tool that
    reads local headers would write other files than we would."""
    cases = {
        "name_local_only.zip": (b"safe.txt", b"evil.exe", {}),
        "name_folder.zip": (b"dir/", b"xyz/", {}),
        "name_longer.zip": (b"a.txt", b"a.txt.exe", {}),
        "name_shorter.zip": (b"a.txt.exe", b"a.txt", {}),
        # Both decode to "cafe.txt" with an acute e, as bytes they differ.
        "name_unicode.zip": (b"caf\x82.txt", "café.txt".encode(),
                             {"central_extra": unicode_path(b"caf\x82.txt", "café.txt")}),
    }
    out = {}
    for file, (central, local, kw) in cases.items():
        z = RawZip()
        z.add(b"first.txt", content("f", 50))
        z.add(central, b"" if central.endswith(b"/") else content("n", 50), local_name=local,
              **kw)
        out[file] = z.build()
    # The directory's name changed, the local header's kept.
    z = RawZip()
    z.add(b"evil.exe", content("c", 50), local_name=b"safe.txt")
    out["name_central_only.zip"] = z.build()
    return out


def big_archives():
    """Entries too large to inflate whole: they stream through zlib."""
    data = content("big", 9 << 20)
    good, cut = RawZip(), RawZip()
    good.add(b"big.txt", data)
    cut.add(b"big.txt", data, cut=1000)
    return good.build(), cut.build(), [("big.txt", data)]


def many_entries(count=70000):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_STORED) as z:
        for i in range(count):
            z.writestr(f"{i:05d}", b"")
    return out.getvalue()


def attributes_archive():
    z = RawZip()
    unix = 3 << 8 | 30
    z.add(b"exec.sh", b"#!/bin/sh\n", method=0, made_by=unix, external=0o100755 << 16,
          internal=1, central_extra=struct.pack("<HHBi", 0x5455, 5, 1, 1700000000))
    z.add(b"link", b"exec.sh", method=0, made_by=unix, external=0o120777 << 16)
    z.add(b"folder/", b"", method=0, made_by=unix, external=(0o040755 << 16) | 0x10)
    ntfs_time = (1600000000 + 11644473600) * 10000000 + 1234567
    ntfs = struct.pack("<IHHQQQ", 0, 1, 24, ntfs_time, ntfs_time, ntfs_time)
    z.add(b"ntfs.txt", b"n", method=0, made_by=10 << 8,
          central_extra=struct.pack("<HH", 0x000A, len(ntfs)) + ntfs)
    z.add(b"dos.txt", b"d", method=0, external=0x20)
    z.add(b"dosdir", b"", method=0, external=0x10)
    return z.build()


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    t = Table(out_dir)
    data, entries = names_archive()
    t.add("names.zip", data, "ok", entries, "cp437-names,utf8-names,unicode-path-extra")
    data, entries = descriptors_archive()
    t.add("descriptors.zip", data, "ok", entries, "data-descriptor,zip64")
    t.add("descriptor_bad_crc.zip", descriptors_archive(True)[0], "error")
    data, entries = zip64_archive()
    t.add("zip64.zip", data, "ok", entries, "zip64,zip64-eocd")
    stub = b"#!/bin/sh\necho self-extracting stub\nexit 0\n" + bytes(range(256)) * 4
    data, entries = zip64_archive(prefix=stub)
    t.add("zip64_prefix.zip", data, "ok", entries, "zip64,prefix-data")
    beyond_4gib = (4 << 30) + 4096
    data, entries = zip64_archive(start=beyond_4gib)
    t.add_sparse("zip64_far.zip", beyond_4gib, data, entries, "zip64,large-offsets")
    data, entries = python_archive(prefix=stub, junk=b"trailing junk" * 10)
    t.add("prefix_junk.zip", data, "ok", entries, "prefix-data,trailing-junk")
    data, entries = python_archive(streamed=True)
    t.add("streamed.zip", data, "ok", entries, "data-descriptor")
    shared, quoted = overlapping_archives()
    t.add("overlap_shared.zip", shared, "error")
    t.add("overlap_quoted.zip", quoted, "error")
    good, cut, entries = big_archives()
    t.add("big.zip", good, "ok", entries)
    t.add("big_cut.zip", cut, "error")
    for name, data in hostile_archives().items():
        t.add(name, data, "error")
    with open(os.path.join(out_dir, "attributes.zip"), "wb") as f:
        f.write(attributes_archive())
    with open(os.path.join(out_dir, "many.zip"), "wb") as f:
        f.write(many_entries())
    add_compressed_archives(t, RawZip)
    t.write()


if __name__ == "__main__":
    main(sys.argv[1])
