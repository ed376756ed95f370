#!/usr/bin/env python3
"""Draws the frontend icon (a white gear on a blue tile) as PNG files.

Run from this folder: python3 make_icons.py
Writes zendra-frontend-32.png and zendra-frontend-16.png. Only the standard
library is used; edges are smoothed by sampling each pixel 4x4 times.
"""
import math
import struct
import zlib

BACKGROUND = (47, 93, 138)
GEAR = (250, 250, 250)
TEETH = 8


def inside_tile(x, y):
    """Rounded square filling the unit square with a small margin."""
    margin, radius = 0.03, 0.18
    lo, hi = margin + radius, 1.0 - margin - radius
    cx = min(max(x, lo), hi)
    cy = min(max(y, lo), hi)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def inside_gear(x, y):
    dx, dy = x - 0.5, y - 0.5
    r = math.hypot(dx, dy)
    if r < 0.12:  # axle hole
        return False
    if r <= 0.28:  # body
        return True
    if r > 0.40:
        return False
    # Teeth: the angle to the nearest tooth centre, scaled by the radius,
    # gives a tooth of roughly constant width.
    angle = math.atan2(dy, dx)
    step = 2 * math.pi / TEETH
    offset = abs((angle + step / 2) % step - step / 2)
    return r * math.sin(offset) <= 0.065


def render(size, samples=4):
    rows = []
    for py in range(size):
        row = bytearray([0])  # filter type None
        for px in range(size):
            tile = gear = 0
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) / size
                    y = (py + (sy + 0.5) / samples) / size
                    if inside_tile(x, y):
                        tile += 1
                        if inside_gear(x, y):
                            gear += 1
            total = samples * samples
            if tile == 0:
                row += bytes(4)
                continue
            share = gear / tile
            rgb = [round(b + (g - b) * share) for b, g in zip(BACKGROUND, GEAR)]
            row += bytes(rgb + [round(255 * tile / total)])
        rows.append(bytes(row))
    return b"".join(rows)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png(size):
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(render(size), 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    for size in (32, 16):
        with open(f"zendra-frontend-{size}.png", "wb") as out:
            out.write(png(size))
