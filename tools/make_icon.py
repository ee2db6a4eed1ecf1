#!/usr/bin/env python3
"""Draws the installer's icon and writes it as a Windows .ico file.

One icon, four images (16, 32, 48 and 64 pixels square), each a 24-bit
bottom-up bitmap followed by its 1-bit transparency mask. The picture is a
blue rounded tile carrying a white arrow that points down into a tray: an
update being put in place. Usage: make_icon.py OUTPUT.ico
"""
import struct
import sys

SIZES = (16, 32, 48, 64)
TILE = (0xB2, 0x6F, 0x1F)  # blue, as blue-green-red
TILE_EDGE = (0x7A, 0x48, 0x10)
MARK = (0xFF, 0xFF, 0xFF)
CORNER = 0.22  # corner radius of the tile, as a fraction of its side


def inside_rounded_square(x, y, radius):
    cx = min(max(x, radius), 1.0 - radius)
    cy = min(max(y, radius), 1.0 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def on_mark(x, y):
    """The arrow (shaft and head) and the tray under it, in unit coordinates."""
    shaft = 0.43 <= x <= 0.57 and 0.16 <= y <= 0.50
    head = 0.50 <= y <= 0.70 and abs(x - 0.5) <= (0.70 - y) * 1.1
    tray_floor = 0.20 <= x <= 0.80 and 0.76 <= y <= 0.84
    tray_sides = (0.20 <= x <= 0.29 or 0.71 <= x <= 0.80) and 0.62 <= y <= 0.84
    return shaft or head or tray_floor or tray_sides


def pixel(size, column, row):
    """Colour of a pixel (row 0 at the top), or None where it is transparent."""
    x = (column + 0.5) / size
    y = (row + 0.5) / size
    if not inside_rounded_square(x, y, CORNER):
        return None
    # A one-pixel darker rim: whatever falls outside the tile inset by a pixel.
    inset = 1.0 / size
    scale = 1.0 - 2 * inset
    if not inside_rounded_square((x - inset) / scale, (y - inset) / scale, CORNER):
        return TILE_EDGE
    return MARK if on_mark(x, y) else TILE


def padded(row_bytes):
    return row_bytes + b"\0" * (-len(row_bytes) % 4)


def image(size):
    """BITMAPINFOHEADER, colour rows and mask rows, both bottom-up."""
    colours = bytearray()
    mask = bytearray()
    for row in reversed(range(size)):
        line = bytearray()
        bits = bytearray((size + 7) // 8)
        for column in range(size):
            colour = pixel(size, column, row)
            if colour is None:
                line += b"\0\0\0"  # black under a set mask bit: transparent
                bits[column // 8] |= 0x80 >> (column % 8)
            else:
                line += bytes(colour)
        colours += padded(bytes(line))
        mask += padded(bytes(bits))
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 24, 0,
                         len(colours) + len(mask), 0, 0, 0, 0)
    return header + bytes(colours) + bytes(mask)


def icon_file(sizes):
    images = [image(size) for size in sizes]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b""
    for size, data in zip(sizes, images):
        entries += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 24, len(data), offset)
        offset += len(data)
    return directory + entries + b"".join(images)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: make_icon.py OUTPUT.ico\n")
        return 2
    with open(argv[1], "wb") as out:
        out.write(icon_file(SIZES))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
