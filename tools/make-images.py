#!/usr/bin/env python3
"""Draws the wizard's images: the header picture (76x66, 256 colours, BMP) and the icon
(32x32 and 16x16, 16 colours, PNG). Standard library only; run from the repository's top."""
import struct
import sys
import zlib

WHITE, BLACK, YELLOW, DARK_YELLOW, BLUE, DARK_BLUE, GRAY, GREEN = range(8)
PALETTE16 = [
    (255, 255, 255), (0, 0, 0), (255, 214, 77), (191, 140, 20),
    (38, 94, 191), (20, 48, 110), (160, 160, 160), (40, 150, 70),
] + [(255, 255, 255)] * 8


def canvas(w, h):
    return [[WHITE] * w for _ in range(h)]


def rect(c, x0, y0, x1, y1, color):
    for y in range(max(0, y0), min(len(c), y1)):
        for x in range(max(0, x0), min(len(c[0]), x1)):
            c[y][x] = color


def frame(c, x0, y0, x1, y1, color):
    rect(c, x0, y0, x1, y0 + 1, color)
    rect(c, x0, y1 - 1, x1, y1, color)
    rect(c, x0, y0, x0 + 1, y1, color)
    rect(c, x1 - 1, y0, x1, y1, color)


def ring(c, cx, cy, r_out, r_in, color, gap=None):
    for y in range(len(c)):
        for x in range(len(c[0])):
            d = (x - cx) ** 2 + (y - cy) ** 2
            if r_in ** 2 <= d <= r_out ** 2:
                if gap and gap(x - cx, y - cy):
                    continue
                c[y][x] = color


def folder(c, x, y, w, h):
    """A closed folder with its tab, outlined."""
    tab_w = max(3, w // 3)
    tab_h = max(2, h // 6)
    rect(c, x, y, x + tab_w, y + tab_h + 1, DARK_YELLOW)
    rect(c, x, y + tab_h, x + w, y + h, YELLOW)
    frame(c, x, y + tab_h, x + w, y + h, DARK_YELLOW)


def header():
    c = canvas(76, 66)
    folder(c, 4, 14, 46, 38)
    for i, yy in enumerate(range(26, 46, 5)):
        rect(c, 10, yy, 40 - 4 * (i % 2), yy + 2, DARK_YELLOW)
    # A circular arrow: the address of the repository being changed.
    ring(c, 54, 26, 17, 12, BLUE, gap=lambda dx, dy: dx < -3 and dy > 3)
    for i in range(7):
        rect(c, 34 + i, 33 - i, 46 - i, 34 - i, BLUE)
    rect(c, 50, 50, 72, 62, DARK_BLUE)
    rect(c, 52, 52, 70, 60, GREEN)
    return c


def icon(size):
    c = canvas(size, size)
    s = size / 32
    folder(c, int(1 * s), int(5 * s), int(30 * s), int(24 * s))
    ring(c, int(21 * s), int(18 * s), int(8 * s), max(1, int(5 * s)), BLUE,
         gap=lambda dx, dy: dx < 0 and dy > 0)
    return c


def write_bmp(path, c):
    h, w = len(c), len(c[0])
    row = (w + 3) & ~3
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE16)
    pal += b"\0\0\0\0" * (256 - len(PALETTE16))
    pixels = b"".join(bytes(c[y]) + b"\0" * (row - w) for y in range(h - 1, -1, -1))
    off = 14 + 40 + len(pal)
    data = struct.pack("<2sIHHI", b"BM", off + len(pixels), 0, 0, off)
    data += struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, len(pixels), 2835, 2835, 256, 0)
    with open(path, "wb") as f:
        f.write(data + pal + pixels)


def write_png(path, c):
    h, w = len(c), len(c[0])
    raw = b""
    for y in range(h):
        line = bytearray()
        for x in range(0, w, 2):
            hi = c[y][x]
            lo = c[y][x + 1] if x + 1 < w else 0
            line.append(hi << 4 | lo)
        raw += b"\0" + bytes(line)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(
            ">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 4, 3, 0, 0, 0))
    png += chunk(b"PLTE", b"".join(bytes(p) for p in PALETTE16))
    png += chunk(b"tRNS", b"\0")  # the white of index 0 is transparent in the icon
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "wizard/res"
    write_bmp(f"{out}/header.bmp", header())
    write_png(f"{out}/icon-32.png", icon(32))
    write_png(f"{out}/icon-16.png", icon(16))
