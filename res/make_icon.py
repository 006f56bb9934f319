#!/usr/bin/env python3
"""Draws the application icon and writes it as a standard ICO file, or as a
PNG of any size for the desktop's icon theme.

The picture: a grid of small lenses (the camera grid of a light field) seen
through a round aperture, on a transparent background. The ICO holds two
images, 32 x 32 and 16 x 16, each with 16 colours (4 bits per pixel, the
standard 16-colour palette) and a 1-bit transparency mask. A PNG holds the
same picture drawn at its size, in the same colours, with an alpha channel.

Usage: make_icon.py OUT.ico
       make_icon.py --png SIZE OUT.png
"""

import math
import struct
import sys
import zlib

# The standard 16-colour palette, as (red, green, blue).
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, NAVY, TEAL, GRAY, SILVER, YELLOW, BLUE, AQUA, WHITE = 0, 4, 6, 8, 7, 11, 12, 14, 15
TRANSPARENT = None


def draw(size):
    """Returns rows (top first) of palette indices, or TRANSPARENT."""
    c = (size - 1) / 2.0
    outer = size / 2.0 - 0.5          # the aperture's rim
    inner = outer - max(1.0, size / 12.0)
    lenses = 4 if size >= 32 else 3   # lenses per side
    pitch = (2 * inner) / lenses
    lens_r = pitch * (0.30 if size >= 32 else 0.28)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            d = math.hypot(x - c, y - c)
            if d > outer + 0.25:
                row.append(TRANSPARENT)
                continue
            if d > inner:
                row.append(YELLOW if d < outer - 0.6 or size < 32 else BLACK)
                continue
            # Inside the aperture: the lens grid over a navy backdrop.
            gx = (x - (c - inner)) / pitch
            gy = (y - (c - inner)) / pitch
            lx = (gx - math.floor(gx) - 0.5) * pitch
            ly = (gy - math.floor(gy) - 0.5) * pitch
            ld = math.hypot(lx, ly)
            if ld <= lens_r:
                highlight = lx < -lens_r * 0.2 and ly < -lens_r * 0.2
                row.append(WHITE if highlight and size >= 32 else AQUA)
            elif ld <= lens_r + 0.8 and size >= 32:
                row.append(TEAL)
            else:
                row.append(NAVY)
        rows.append(row)
    return rows


def bitmap(rows):
    """The image's BITMAPINFOHEADER, palette, XOR bits and AND mask."""
    size = len(rows)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in PALETTE)
    xor_stride = ((size * 4 + 31) // 32) * 4
    and_stride = ((size + 31) // 32) * 4
    xor = bytearray()
    mask = bytearray()
    for row in reversed(rows):  # bitmaps are stored bottom row first
        line = bytearray(xor_stride)
        bits = bytearray(and_stride)
        for x, index in enumerate(row):
            value = BLACK if index is TRANSPARENT else index
            line[x // 2] |= value << (4 if x % 2 == 0 else 0)
            if index is TRANSPARENT:
                bits[x // 8] |= 0x80 >> (x % 8)
        xor += line
        mask += bits
    return header + palette + bytes(xor) + bytes(mask)


def ico(images):
    count = len(images)
    out = struct.pack('<HHH', 0, 1, count)
    offset = 6 + 16 * count
    blobs = []
    for size, data in images:
        out += struct.pack('<BBBBHHII', size, size, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
        blobs.append(data)
    return out + b''.join(blobs)


def png_chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))


def png(rows):
    """An 8-bit RGBA PNG of the rows; transparent pixels are transparent black."""
    size = len(rows)
    raw = bytearray()
    for row in rows:
        raw.append(0)  # filter type None
        for index in row:
            raw += bytes(4) if index is TRANSPARENT else bytes(PALETTE[index]) + b'\xff'
    header = struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', header) +
            png_chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + png_chunk(b'IEND', b''))


def write(path, data):
    with open(path, 'wb') as f:
        f.write(data)


USAGE = 'usage: make_icon.py OUT.ico\n       make_icon.py --png SIZE OUT.png\n'


def main(argv):
    if len(argv) == 2 and not argv[1].startswith('-'):
        write(argv[1], ico([(size, bitmap(draw(size))) for size in (32, 16)]))
        return 0
    if len(argv) == 4 and argv[1] == '--png' and argv[2].isdigit() and 1 <= int(argv[2]) <= 1024:
        write(argv[3], png(draw(int(argv[2]))))
        return 0
    sys.stderr.write(USAGE)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv))
