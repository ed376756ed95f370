#!/usr/bin/env python3
"""Writes a rectangle of an XWD picture (the screen Xvfb keeps in a file with -fbdir) as a PNG.

Usage: xwd-to-png.py SCREEN.xwd OUT.png X Y WIDTH HEIGHT

Standard library only. Reads Z-pixmaps of 24 or 32 bits a pixel, the form of a TrueColor
screen of depth 24; anything else is refused.
"""
import struct
import sys
import zlib


def read_xwd(path):
    with open(path, "rb") as f:
        data = f.read()
    # The header's fields are 32-bit words, most significant byte first.
    fields = struct.unpack(">25I", data[:100])
    (header_size, _version, pixmap_format, _depth, width, height, _xoffset, byte_order,
     _unit, _bit_order, _pad, bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask,
     blue_mask, _bits_rgb, _entries, ncolors) = fields[:20]
    if pixmap_format != 2 or bits_per_pixel not in (24, 32):
        sys.exit(f"{path}: a Z-pixmap of 24 or 32 bits a pixel is expected")
    offset = header_size + 12 * ncolors
    return {
        "data": data, "offset": offset, "width": width, "height": height,
        "bpp": bits_per_pixel // 8, "stride": bytes_per_line, "msb": byte_order == 1,
        "masks": (red_mask, green_mask, blue_mask),
    }


def shift_of(mask):
    shift = 0
    while mask and not mask & 1:
        mask >>= 1
        shift += 1
    return shift


def crop_rgb(xwd, x, y, w, h):
    x, y = max(0, x), max(0, y)
    w, h = min(w, xwd["width"] - x), min(h, xwd["height"] - y)
    data, bpp, stride = xwd["data"], xwd["bpp"], xwd["stride"]
    order = "big" if xwd["msb"] else "little"
    shifts = [shift_of(m) for m in xwd["masks"]]
    rows = []
    for row in range(y, y + h):
        start = xwd["offset"] + row * stride + x * bpp
        line = bytearray()
        for col in range(w):
            pixel = int.from_bytes(data[start + col * bpp:start + (col + 1) * bpp], order)
            line += bytes((pixel & m) >> s for m, s in zip(xwd["masks"], shifts))
        rows.append(bytes(line))
    return w, h, rows


def write_png(path, w, h, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    raw = b"".join(b"\x00" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 7:
        sys.exit(__doc__)
    xwd = read_xwd(sys.argv[1])
    x, y, w, h = (int(v) for v in sys.argv[3:7])
    write_png(sys.argv[2], *crop_rgb(xwd, x, y, w, h))


if __name__ == "__main__":
    main()
