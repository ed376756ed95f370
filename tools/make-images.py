#!/usr/bin/env python3
"""Draws every picture of the repository. Standard library only; run from the repository's top.

Into wizard/res (or the folder given):
  header.bmp        the header picture, 76x66, 256 colours, drawn pixel by pixel
  header@2x.png     the same picture at twice the size for high-density screens, 152x132
  icon-16.png       the icon, 16 colours, drawn pixel by pixel
  icon-32.png
  icon-48.png       the icon drawn from its shapes with smoothed edges
  icon-256.png
  icon.svg          the icon's shapes as a scalable picture
  ZendraDUZozova.ico  the icon for Windows (icon 128 of the program): the four PNG pictures above
Then the launcher's icons, through launcher/icons/make_icons.py, into launcher/icons, and
launcher/icons/frontend.ico, its PNG pictures for Windows.

The small pictures are pixel art; the large ones and the SVG come from one description of the
same shapes in the small pictures' coordinates, so that every size shows the same drawing."""
import importlib.util
import math
import os
import struct
import sys
import zlib

WHITE, BLACK, YELLOW, DARK_YELLOW, BLUE, DARK_BLUE, GRAY, GREEN = range(8)
PALETTE16 = [
    (255, 255, 255), (0, 0, 0), (255, 214, 77), (191, 140, 20),
    (38, 94, 191), (20, 48, 110), (160, 160, 160), (40, 150, 70),
] + [(255, 255, 255)] * 8


# ---------------------------------------------------------------------------------------------
# Pixel art: the 1x header and the 16 and 32 pixel icons.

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


# ---------------------------------------------------------------------------------------------
# Shapes: the same drawings in continuous coordinates (the pixel art's, where pixel (x, y) covers
# [x, x+1) x [y, y+1)), each both a test of whether a point is inside and an SVG element.

def svg_color(color):
    return "#%02x%02x%02x" % PALETTE16[color]


def num(v):
    return ("%.3f" % v).rstrip("0").rstrip(".")


class Rect:
    def __init__(self, x0, y0, x1, y1, color):
        self.x0, self.y0, self.x1, self.y1, self.color = x0, y0, x1, y1, color

    def inside(self, x, y):
        return self.x0 <= x < self.x1 and self.y0 <= y < self.y1

    def svg(self, k):
        return '<rect x="%s" y="%s" width="%s" height="%s" fill="%s"/>' % (
            num(self.x0 * k), num(self.y0 * k), num((self.x1 - self.x0) * k),
            num((self.y1 - self.y0) * k), svg_color(self.color))


class Frame(Rect):
    """The one-unit border inside a rectangle."""

    def inside(self, x, y):
        return super().inside(x, y) and not (
            self.x0 + 1 <= x < self.x1 - 1 and self.y0 + 1 <= y < self.y1 - 1)

    def svg(self, k):
        return ('<rect x="%s" y="%s" width="%s" height="%s" fill="none" stroke="%s" '
                'stroke-width="%s"/>') % (
            num((self.x0 + 0.5) * k), num((self.y0 + 0.5) * k),
            num((self.x1 - self.x0 - 1) * k), num((self.y1 - self.y0 - 1) * k),
            svg_color(self.color), num(k))


class Ring:
    """An annulus with its lower left corner cut away: no point left of gap_x and below gap_y."""

    def __init__(self, cx, cy, r_out, r_in, gap_x, gap_y, color):
        self.cx, self.cy, self.r_out, self.r_in = cx, cy, r_out, r_in
        self.gap_x, self.gap_y, self.color = gap_x, gap_y, color

    def inside(self, x, y):
        d = (x - self.cx) ** 2 + (y - self.cy) ** 2
        return (self.r_in ** 2 <= d <= self.r_out ** 2 and
                not (x < self.gap_x and y >= self.gap_y))

    def svg(self, k):
        def left(r):  # where the circle meets the gap's top edge, left of the centre
            return self.cx - math.sqrt(r * r - (self.gap_y - self.cy) ** 2), self.gap_y

        def bottom(r):  # where it meets the gap's right edge, below the centre
            return self.gap_x, self.cy + math.sqrt(r * r - (self.gap_x - self.cx) ** 2)

        # Clockwise along the outer circle from the gap's top to its right edge, back along the
        # inner one.
        points = [left(self.r_out), bottom(self.r_out), bottom(self.r_in), left(self.r_in)]
        (ax, ay), (bx, by), (cx, cy), (dx, dy) = [(num(x * k), num(y * k)) for x, y in points]
        ro, ri = num(self.r_out * k), num(self.r_in * k)
        return ('<path d="M%s,%s A%s,%s 0 1 1 %s,%s L%s,%s A%s,%s 0 1 0 %s,%s Z" fill="%s"/>' % (
            ax, ay, ro, ro, bx, by, cx, cy, ri, ri, dx, dy, svg_color(self.color)))


class Triangle:
    def __init__(self, points, color):
        self.points, self.color = points, color

    def inside(self, x, y):
        signs = []
        for (x0, y0), (x1, y1) in zip(self.points, self.points[1:] + self.points[:1]):
            signs.append((x1 - x0) * (y - y0) - (y1 - y0) * (x - x0))
        return all(s >= 0 for s in signs) or all(s <= 0 for s in signs)

    def svg(self, k):
        return '<polygon points="%s" fill="%s"/>' % (
            " ".join("%s,%s" % (num(x * k), num(y * k)) for x, y in self.points),
            svg_color(self.color))


def folder_shapes(x, y, w, h, tab_w, tab_h):
    return [
        Rect(x, y, x + tab_w, y + tab_h + 1, DARK_YELLOW),
        Rect(x, y + tab_h, x + w, y + h, YELLOW),
        Frame(x, y + tab_h, x + w, y + h, DARK_YELLOW),
    ]


def header_shapes():
    """header() as shapes. A ring of the pixel art holds the pixels within its radii of its
    centre pixel: as a circle, its centre is the middle of that pixel."""
    shapes = folder_shapes(4, 14, 46, 38, 46 // 3, 38 // 6)
    for i, yy in enumerate(range(26, 46, 5)):
        shapes.append(Rect(10, yy, 40 - 4 * (i % 2), yy + 2, DARK_YELLOW))
    shapes.append(Ring(54.5, 26.5, 17, 12, 51, 30, BLUE))
    shapes.append(Triangle([(33.5, 34), (46.5, 34), (40, 27.5)], BLUE))
    shapes.append(Rect(50, 50, 72, 62, DARK_BLUE))
    shapes.append(Rect(52, 52, 70, 60, GREEN))
    return shapes


def icon_shapes():
    """icon(32) as shapes, in the coordinates of the 32 pixel icon."""
    return folder_shapes(1, 5, 30, 24, 10, 4) + [Ring(21.5, 18.5, 8, 5, 21, 19, BLUE)]


def render(shapes, width, height, scale, background, samples=4):
    """RGBA rows of the shapes drawn scale times as large, each pixel the average of
    samples x samples points; where no shape lies, the background (None: transparent)."""
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            r = g = b = a = 0
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) / scale
                    y = (py + (sy + 0.5) / samples) / scale
                    color = background
                    for shape in shapes:
                        if shape.inside(x, y):
                            color = shape.color
                    if color is None:
                        continue
                    cr, cg, cb = PALETTE16[color]
                    r, g, b, a = r + cr, g + cg, b + cb, a + 1
            total = samples * samples
            if a == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(r / a), round(g / a), round(b / a), round(255 * a / total)))
        rows.append(row)
    return rows


def svg(shapes, size, units):
    k = size / units
    body = "\n".join("  " + shape.svg(k) for shape in shapes)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
            'viewBox="0 0 %d %d">\n%s\n</svg>\n' % (size, size, size, size, body))


# ---------------------------------------------------------------------------------------------
# Files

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


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(
        ">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def write_png(path, c):
    """A 16-colour picture, white transparent."""
    h, w = len(c), len(c[0])
    raw = b""
    for y in range(h):
        line = bytearray()
        for x in range(0, w, 2):
            hi = c[y][x]
            lo = c[y][x + 1] if x + 1 < w else 0
            line.append(hi << 4 | lo)
        raw += b"\0" + bytes(line)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 4, 3, 0, 0, 0))
    png += chunk(b"PLTE", b"".join(bytes(p) for p in PALETTE16))
    png += chunk(b"tRNS", b"\0")  # the white of index 0 is transparent in the icon
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def write_rgba_png(path, rows, alpha):
    """8 bits a channel: RGBA, or RGB when alpha is false (every pixel then opaque)."""
    h, w = len(rows), len(rows[0])
    channels = 4 if alpha else 3
    raw = b"".join(b"\0" + bytes(v for p in row for v in p[:channels]) for row in rows)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6 if alpha else 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def write_ico(path, pngs):
    """A Windows icon file holding the PNG files given, one image each (as Windows takes them
    since Vista, and Wine)."""
    images = []
    for name in pngs:
        with open(name, "rb") as f:
            images.append(f.read())
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for image in images:
        w, h = struct.unpack(">II", image[16:24])
        depth = image[24] * (4 if image[25] == 6 else 3 if image[25] == 2 else 1)
        data += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, depth, len(image), offset)
        offset += len(image)
    with open(path, "wb") as f:
        f.write(data + b"".join(images))


def launcher_icons(top):
    """The launcher's icons, drawn by its own script into its own folder."""
    folder_path = os.path.join(top, "launcher", "icons")
    spec = importlib.util.spec_from_file_location(
        "make_icons", os.path.join(folder_path, "make_icons.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    module.write_all(folder_path)
    write_ico(os.path.join(folder_path, "frontend.ico"),
              [os.path.join(folder_path, f"zendra-frontend-{size}.png")
               for size in (16, 32, 48, 256)])


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "wizard/res"
    write_bmp(f"{out}/header.bmp", header())
    write_rgba_png(f"{out}/header@2x.png", render(header_shapes(), 152, 132, 2, WHITE), False)
    write_png(f"{out}/icon-32.png", icon(32))
    write_png(f"{out}/icon-16.png", icon(16))
    for size in (48, 256):
        write_rgba_png(f"{out}/icon-{size}.png",
                       render(icon_shapes(), size, size, size / 32, None), True)
    with open(f"{out}/icon.svg", "w") as f:
        f.write(svg(icon_shapes(), 256, 32))
    write_ico(f"{out}/ZendraDUZozova.ico", [f"{out}/icon-{size}.png" for size in (16, 32, 48, 256)])
    if len(sys.argv) <= 1:
        launcher_icons(os.getcwd())
