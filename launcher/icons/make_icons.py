#!/usr/bin/env python3
"""Draws the frontend icon (a white gear on a blue tile) as PNG files and an SVG.

Run from this folder: python3 make_icons.py (tools/make-images.py runs it too).
Writes zendra-frontend-N.png for N = 16, 32, 48 and 256, and zendra-frontend.svg.
Only the standard library is used; edges are smoothed by sampling each pixel
4x4 times. The SVG draws the same shapes: the tile, the gear's body and teeth,
and the axle hole.
"""
import math
import os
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


def svg(size=256):
    """The shapes inside_tile and inside_gear test, in a size x size picture."""
    margin, radius = 0.03, 0.18
    hole, body, tip, half_width = 0.12, 0.28, 0.40, 0.065

    def n(v):
        return ("%.3f" % (v * size)).rstrip("0").rstrip(".")

    def color(rgb):
        return "#%02x%02x%02x" % rgb

    side = 1 - 2 * margin
    # A tooth along the x axis from inside the body out to the tip circle.
    end = math.sqrt(tip ** 2 - half_width ** 2)
    tooth = "M%s,%s L%s,%s A%s,%s 0 0 1 %s,%s L%s,%s Z" % (
        n(0.5 + body / 2), n(0.5 - half_width), n(0.5 + end), n(0.5 - half_width),
        n(tip), n(tip), n(0.5 + end), n(0.5 + half_width), n(0.5 + body / 2),
        n(0.5 + half_width))
    teeth = "\n".join(
        '  <path d="%s" fill="%s" transform="rotate(%s %s %s)"/>' % (
            tooth, color(GEAR), ("%g" % (360 * i / TEETH)), n(0.5), n(0.5))
        for i in range(TEETH))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
            'viewBox="0 0 %d %d">\n'
            '  <rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s"/>\n'
            '  <circle cx="%s" cy="%s" r="%s" fill="%s"/>\n%s\n'
            '  <circle cx="%s" cy="%s" r="%s" fill="%s"/>\n</svg>\n') % (
        size, size, size, size,
        n(margin), n(margin), n(side), n(side), n(radius), color(BACKGROUND),
        n(0.5), n(0.5), n(body), color(GEAR), teeth,
        n(0.5), n(0.5), n(hole), color(BACKGROUND))


def write_all(folder="."):
    for size in (16, 32, 48, 256):
        with open(os.path.join(folder, f"zendra-frontend-{size}.png"), "wb") as out:
            out.write(png(size))
    with open(os.path.join(folder, "zendra-frontend.svg"), "w") as out:
        out.write(svg())


if __name__ == "__main__":
    write_all()
