#!/usr/bin/env python3
"""Archives in the byte layout of two streaming writers that other readers
accept and that once were refused here: fflate's `Zip` class, and zip.js
with a password at level 0. Each comes whole and in damaged variants.
make_writer_shapes.py OUT_DIR"""
import os
import struct
import sys
import zlib

DOS_TIME = (9 << 11) | (7 << 5)            # 09:07:00
DOS_DATE = (40 << 9) | (3 << 5) | 5        # 2020-03-05
UNIX_TIME = 1583399220
PASSWORD = b"Sesame-42"

LOCAL = 0x04034B50
CENTRAL = 0x02014B50
END = 0x06054B50
DESCRIPTOR = 0x08074B50
FLAG_ENCRYPTED = 0x1
FLAG_DESCRIPTOR = 0x8


class Entry:
    """One entry as both headers and the descriptor will say it."""

    def __init__(self, name, payload, method, crc, size, **fields):
        self.name = name.encode()
        self.payload = payload          # the bytes after the local header
        self.method = method
        self.crc = crc
        self.size = size
        self.needed = fields.get("needed", 20)
        self.made_by = fields.get("made_by", 20)
        self.local_flags = fields.get("local_flags", FLAG_DESCRIPTOR)
        self.central_flags = fields.get("central_flags", 0)
        self.extra = fields.get("extra", b"")
        self.external = fields.get("external", 0)
        # What the local header and the descriptor say, when damaged.
        self.local_values = fields.get("local_values", (0, 0, 0))
        self.descriptor = fields.get("descriptor", (crc, len(payload), size))
        self.offset = 0


def archive(entries):
    out = bytearray()
    for e in entries:
        e.offset = len(out)
        crc, compressed, size = e.local_values
        out += struct.pack("<IHHHHHIIIHH", LOCAL, e.needed, e.local_flags, e.method, DOS_TIME,
                           DOS_DATE, crc, compressed, size, len(e.name), len(e.extra))
        out += e.name + e.extra + e.payload
        if e.local_flags & FLAG_DESCRIPTOR:
            out += struct.pack("<IIII", DESCRIPTOR, *e.descriptor)
    start = len(out)
    for e in entries:
        out += struct.pack("<IHHHHHHIIIHHHHHII", CENTRAL, e.made_by, e.needed, e.central_flags,
                           e.method, DOS_TIME, DOS_DATE, e.crc, len(e.payload), e.size,
                           len(e.name), len(e.extra), 0, 0, 0, e.external, e.offset)
        out += e.name + e.extra
    out += struct.pack("<IHHHHIIH", END, 0, 0, len(entries), len(entries), len(out) - start,
                       start, 0)
    return bytes(out)


# fflate's Zip: bit 3 and zeros in every local header, a signed descriptor
# after the data, and a central directory that knows the sizes.

def fflate_entry(name, data, deflate, **damage):
    payload = data
    if deflate:
        packer = zlib.compressobj(6, zlib.DEFLATED, -15)
        payload = packer.compress(data) + packer.flush()
    return Entry(name, payload, 8 if deflate else 0, zlib.crc32(data), len(data), **damage)


def fflate_archive(**damage_of_stored):
    return archive([
        fflate_entry("dir/deflated.txt", b"hello hello hello hello fflate\n", True),
        fflate_entry("stored.bin", bytes([1, 2, 3, 4, 5]), False, **damage_of_stored),
        fflate_entry("empty.txt", b"", False),
    ])


# zip.js with a password at level 0: an empty file is encrypted into
# nothing, no salt, verifier, code or ZipCrypto header, flags 1 and 3 set.

def extended_time():
    return struct.pack("<HHBI", 0x5455, 5, 1, UNIX_TIME)


def zipjs_aes_entry(name, size=0):
    aes = struct.pack("<HHH2sBH", 0x9901, 7, 2, b"AE", 3, 0)
    flags = FLAG_ENCRYPTED | FLAG_DESCRIPTOR
    return Entry(name, b"", 99, 0, size, needed=51, made_by=0x300, local_flags=flags,
                 central_flags=flags, extra=aes + extended_time(), external=0o100644 << 16)


def zipjs_folder(name):
    return Entry(name, b"", 0, 0, 0, made_by=0x300, local_flags=0, external=(0o40755 << 16) | 0x10,
                 extra=extended_time())


class ZipCrypto:
    def __init__(self, password):
        self.keys = [0x12345678, 0x23456789, 0x34567890]
        for byte in password:
            self.update(byte)

    def update(self, byte):
        k0, k1, k2 = self.keys
        k0 = zlib.crc32(bytes([byte]), k0 ^ 0xFFFFFFFF) ^ 0xFFFFFFFF
        k1 = ((k1 + (k0 & 0xFF)) * 134775813 + 1) & 0xFFFFFFFF
        k2 = zlib.crc32(bytes([k1 >> 24]), k2 ^ 0xFFFFFFFF) ^ 0xFFFFFFFF
        self.keys = [k0, k1, k2]

    def encrypt(self, data):
        out = bytearray()
        for byte in data:
            temp = (self.keys[2] | 2) & 0xFFFF
            out.append(byte ^ (((temp * (temp ^ 1)) >> 8) & 0xFF))
            self.update(byte)
        return bytes(out)


def zipjs_zipcrypto_entry(name, data, size=None):
    flags = FLAG_ENCRYPTED | FLAG_DESCRIPTOR
    payload = b""
    if data:
        # The check byte of a descriptor-using entry is the time's high byte.
        header = bytes((i * 37 + 11) & 0xFF for i in range(11)) + bytes([DOS_TIME >> 8])
        payload = ZipCrypto(PASSWORD).encrypt(header + data)
    return Entry(name, payload, 0, zlib.crc32(data), len(data) if size is None else size,
                 made_by=0x300, local_flags=flags, central_flags=flags, extra=extended_time(),
                 external=0o100644 << 16)


def shapes():
    return {
        "fflate.zip": fflate_archive(),
        "fflate-descriptor-differs.zip": fflate_archive(descriptor=(0x12345678, 5, 5)),
        "fflate-local-differs.zip": fflate_archive(local_values=(0x12345678, 5, 5)),
        "fflate-local-size-differs.zip": fflate_archive(local_values=(0, 6, 0)),
        "zipjs-aes-empty.zip": archive([zipjs_aes_entry("empty.txt"), zipjs_folder("sub/"),
                                        zipjs_aes_entry("sub/also-empty.txt")]),
        "zipjs-zipcrypto.zip": archive([zipjs_zipcrypto_entry("empty.txt", b""),
                                        zipjs_zipcrypto_entry("full.txt",
                                                              b"some secret text\n")]),
        "zipjs-aes-empty-sized.zip": archive([zipjs_aes_entry("empty.txt", size=4)]),
        "zipjs-zipcrypto-empty-sized.zip": archive([zipjs_zipcrypto_entry("empty.txt", b"",
                                                                          size=4)]),
    }


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    for name, data in shapes().items():
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
