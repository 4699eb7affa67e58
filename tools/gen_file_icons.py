#!/usr/bin/env python3
"""Draws the nine built-in file browser icons and writes them as ZIMG images.

Each icon is 32 x 32 pixels, shown at scale 2. Folders: a manila folder, with
an emblem for the home (house), documents (page), downloads (down arrow) and
desktop (screen) folders. Files: a page with a folded corner, with a note
(audio), a picture (images), lines (text) or nothing (any other file).

Shapes are filled with 4 x 4 supersampling and painted over each other with
straight alpha. Every image is a ZIMG container of type 0: a 36-byte
little-endian header ("ZIMG", width, height, reference rows 0, type 0,
colour size 0, alpha size 0, two reserved zero words), then the pixels as
blue, green, red, alpha bytes, rows top to bottom, packed with zlib.

The output is committed; run this by hand after changing a picture.

Usage: gen_file_icons.py [output]   (default: src/data/ZFileIcons.inc)
"""
import os
import struct
import sys
import zlib

SIZE = 32
SAMPLES = 4

# The order of the arrays in the output.
NAMES = ["home", "documents", "downloads", "desktop", "folder", "fileaudio", "fileimage", "filetext", "file"]

# --- Shapes: inside tests over continuous pixel coordinates -----------------------


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def polygon(points):
    """Even-odd rule."""

    def inside(x, y):
        result = False
        n = len(points)
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                result = not result
        return result

    return inside


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(shape, hole):
    return lambda x, y: shape(x, y) and not hole(x, y)


# --- Painting ----------------------------------------------------------------------


class Canvas:
    def __init__(self):
        # Straight-alpha colour per pixel, kept as floats while painting.
        self.pixels = [[(0.0, 0.0, 0.0, 0.0)] * SIZE for _ in range(SIZE)]

    def fill(self, shape, color):
        r, g, b = (c / 255.0 for c in color[:3])
        alpha = (color[3] if len(color) > 3 else 255) / 255.0
        step = 1.0 / SAMPLES
        for py in range(SIZE):
            for px in range(SIZE):
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if shape(px + (sx + 0.5) * step, py + (sy + 0.5) * step):
                            hits += 1
                if not hits:
                    continue
                a = alpha * hits / (SAMPLES * SAMPLES)
                dr, dg, db, da = self.pixels[py][px]
                out = a + da * (1.0 - a)
                if out <= 0.0:
                    continue
                mix = lambda s, d: (s * a + d * da * (1.0 - a)) / out
                self.pixels[py][px] = (mix(r, dr), mix(g, dg), mix(b, db), out)

    def bgra(self):
        out = bytearray()
        for row in self.pixels:
            for r, g, b, a in row:
                to8 = lambda v: max(0, min(255, int(round(v * 255.0))))
                # Fully transparent pixels carry no colour.
                if to8(a) == 0:
                    out += bytes(4)
                else:
                    out += bytes((to8(b), to8(g), to8(r), to8(a)))
        return bytes(out)


# --- The pictures ------------------------------------------------------------------

FOLDER_EDGE = (150, 104, 28)
FOLDER_BACK = (214, 160, 56)
FOLDER_FRONT = (246, 198, 92)
EMBLEM = (156, 108, 30)

PAGE_EDGE = (104, 108, 116)
PAGE = (252, 252, 252)
FOLD = (214, 218, 224)


def folder(canvas):
    back = polygon([(2, 6), (12, 6), (14.5, 8.5), (30, 8.5), (30, 27), (2, 27)])
    canvas.fill(back, FOLDER_EDGE)
    canvas.fill(polygon([(3, 7), (11.6, 7), (14.1, 9.5), (29, 9.5), (29, 26), (3, 26)]), FOLDER_BACK)
    canvas.fill(rect(1.5, 11, 30.5, 28.5), FOLDER_EDGE)
    canvas.fill(rect(2.5, 12, 29.5, 27.5), FOLDER_FRONT)


def page(canvas):
    canvas.fill(polygon([(6, 1.5), (19.5, 1.5), (26.5, 8.5), (26.5, 30.5), (6, 30.5)]), PAGE_EDGE)
    canvas.fill(polygon([(7, 2.5), (19.1, 2.5), (25.5, 8.9), (25.5, 29.5), (7, 29.5)]), PAGE)
    canvas.fill(polygon([(19, 2), (19, 9), (26, 9)]), PAGE_EDGE)
    canvas.fill(polygon([(20, 3.8), (20, 8), (24.2, 8)]), FOLD)


def draw_home(canvas):
    folder(canvas)
    roof = polygon([(8.5, 20), (16, 13.5), (23.5, 20)])
    body = rect(10.5, 19.5, 21.5, 26)
    door = rect(14.75, 21.5, 17.25, 26)
    canvas.fill(minus(union(roof, body), door), EMBLEM)


def draw_documents(canvas):
    folder(canvas)
    sheet = polygon([(11, 13.5), (18.5, 13.5), (21, 16), (21, 26), (11, 26)])
    lines = union(*(rect(13, y, 19, y + 1) for y in (17, 19.5, 22)))
    canvas.fill(minus(sheet, lines), EMBLEM)


def draw_downloads(canvas):
    folder(canvas)
    shaft = rect(14.5, 13.5, 17.5, 20)
    head = polygon([(10.5, 19.5), (21.5, 19.5), (16, 25)])
    canvas.fill(union(shaft, head), EMBLEM)
    canvas.fill(rect(10.5, 25.5, 21.5, 26.5), EMBLEM)


def draw_desktop(canvas):
    folder(canvas)
    screen = minus(rect(9, 13.5, 23, 22.5), rect(10.5, 15, 21.5, 21))
    stand = rect(15, 22.5, 17, 24.5)
    base = rect(12, 24.5, 20, 26)
    canvas.fill(union(screen, stand, base), EMBLEM)


def draw_folder(canvas):
    folder(canvas)


def draw_fileaudio(canvas):
    page(canvas)
    head = ellipse(12.5, 24, 3.2, 2.4)
    stem = rect(14.4, 12, 15.7, 24)
    flag = polygon([(15.7, 12), (21, 15), (21, 18), (15.7, 15)])
    canvas.fill(union(head, stem, flag), (52, 72, 168))


def draw_fileimage(canvas):
    page(canvas)
    canvas.fill(rect(9, 12, 24, 26), PAGE_EDGE)
    canvas.fill(rect(10, 13, 23, 25), (132, 190, 238))
    canvas.fill(ellipse(19.5, 16.5, 1.8, 1.8), (250, 208, 60))
    canvas.fill(polygon([(10, 25), (14, 18.5), (17, 22), (19, 20), (23, 25)]), (70, 150, 70))


def draw_filetext(canvas):
    page(canvas)
    lengths = [15, 15, 15, 15, 15, 9]
    for i, length in enumerate(lengths):
        y = 12 + i * 3
        canvas.fill(rect(9.5, y, 9.5 + length, y + 1.2), (112, 116, 124))


def draw_file(canvas):
    page(canvas)


DRAW = {
    "home": draw_home,
    "documents": draw_documents,
    "downloads": draw_downloads,
    "desktop": draw_desktop,
    "folder": draw_folder,
    "fileaudio": draw_fileaudio,
    "fileimage": draw_fileimage,
    "filetext": draw_filetext,
    "file": draw_file,
}


def pixels(name):
    """The icon's blue, green, red, alpha bytes, rows top to bottom."""
    canvas = Canvas()
    DRAW[name](canvas)
    return canvas.bgra()


def zimg(bgra):
    header = b"ZIMG" + struct.pack("<8i", SIZE, SIZE, 0, 0, 0, 0, 0, 0)
    return header + zlib.compress(bgra, 9)


def render_inc():
    lines = [
        "// Generated by tools/gen_file_icons.py; do not edit. The built-in file",
        "// browser icons: 32 x 32 ZIMG images of type 0 (zlib-packed pixels).",
        "// Included by the units that need the bytes; each gets its own copy.",
    ]
    for name in NAMES:
        data = zimg(pixels(name))
        lines.append("")
        lines.append("static const unsigned char ZFileIcon_%s[%d] = {" % (name, len(data)))
        for i in range(0, len(data), 16):
            lines.append("    " + " ".join("0x%02x," % b for b in data[i:i + 16]))
        lines.append("};")
    return "\n".join(lines) + "\n"


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    output = argv[1] if len(argv) > 1 else os.path.join(root, "src", "data", "ZFileIcons.inc")
    with open(output, "w", newline="\n") as f:
        f.write(render_inc())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
