#!/usr/bin/env python3
"""Draws the product's sixteen editor images and writes them as ZIMG
containers into src/product/images (regenerated only by hand; the output is
committed). Frames of multi-state images are stacked vertically. "plugin",
the editor background, is a JPEG container (needs cjpeg from
libjpeg-turbo-progs); the others hold zlib-packed pixels.

  gen_product_images.py [OUT_DIR]
"""
import math
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_zimg  # noqa: E402

# Name, width, height, frames, base colour (R, G, B). Buttons show the
# upper half normally and the lower half pushed, so they hold two frames.
IMAGES = [
    ("A", 14, 32, 2, (230, 120, 40)),
    ("B", 11, 32, 2, (230, 120, 40)),
    ("Copy", 55, 34, 2, (90, 90, 90)),
    ("Delay", 188, 196, 2, (127, 45, 0)),
    ("Dice", 42, 86, 2, (200, 200, 200)),
    ("Feedback", 240, 86, 1, (60, 60, 60)),
    ("Mode", 240, 86, 1, (60, 60, 60)),
    ("Next", 14, 44, 2, (220, 220, 220)),
    ("Node", 64, 64, 1, (255, 140, 40)),
    ("Power", 84, 168, 2, (230, 60, 30)),
    ("Prev", 14, 44, 2, (220, 220, 220)),
    ("Redo", 63, 34, 2, (90, 90, 90)),
    ("Slider", 436, 30, 1, (255, 120, 30)),
    ("Time", 240, 86, 1, (60, 60, 60)),
    ("Undo", 63, 34, 2, (90, 90, 90)),
]
BACKGROUND = ("plugin", 1188, 1292)

# A 3 x 5 pixel font: the editor shows images at half size by default, where
# glyph cells of 2 x 2 pixels on even coordinates stay sharp.
FONT = {
    "A": (".#.", "#.#", "###", "#.#", "#.#"),
    "B": ("##.", "#.#", "##.", "#.#", "##."),
    "C": (".##", "#..", "#..", "#..", ".##"),
    "D": ("##.", "#.#", "#.#", "#.#", "##."),
    "E": ("###", "#..", "##.", "#..", "###"),
    "L": ("#..", "#..", "#..", "#..", "###"),
    "N": ("##.", "#.#", "#.#", "#.#", "#.#"),
    "O": (".#.", "#.#", "#.#", "#.#", ".#."),
    "P": ("##.", "#.#", "##.", "#..", "#.."),
    "R": ("##.", "#.#", "##.", "#.#", "#.#"),
    "U": ("#.#", "#.#", "#.#", "#.#", "###"),
    "Y": ("#.#", "#.#", ".#.", ".#.", ".#."),
    "<": ("..#", ".##", "###", ".##", "..#"),
    ">": ("#..", "##.", "###", "##.", "#.."),
}

# Text, cell size and colour of each image's label.
LABELS = {
    "A": ("A", 2, (50, 22, 6)),
    "B": ("B", 2, (50, 22, 6)),
    "Copy": ("COPY", 2, (235, 235, 235)),
    "Undo": ("UNDO", 2, (235, 235, 235)),
    "Redo": ("REDO", 2, (235, 235, 235)),
    "Prev": ("<", 2, (40, 40, 40)),
    "Next": (">", 2, (40, 40, 40)),
    "Delay": ("DELAY", 6, (255, 225, 190)),
}


def even(v):
    return int(v) // 2 * 2


def label_mask(text, cell, width, height, top):
    """Pixels of the text centred in a frame starting at row top, as a set of
    (x, y) in frame coordinates."""
    columns = len(text) * 4 - 1
    left = even((width - columns * cell) / 2)
    # Even in image rows, so the lower frame's label is as sharp as the upper's.
    y0 = even(top + (height - 5 * cell) / 2 + 1) - top
    mask = set()
    for n, ch in enumerate(text):
        for row, bits in enumerate(FONT[ch]):
            for col, bit in enumerate(bits):
                if bit != "#":
                    continue
                for dy in range(cell):
                    for dx in range(cell):
                        mask.add((left + (n * 4 + col) * cell + dx, y0 + row * cell + dy))
    return mask


def coverage(d):
    """Antialiased coverage of a pixel whose centre lies d inside a shape's edge."""
    return min(1.0, max(0.0, d + 0.5))


def symbol_coverage(name, width, height, x, y):
    """Vector symbols: the power sign and the pips of a die face."""
    cx, cy = width / 2, height / 2
    px, py = x + 0.5 - cx, y + 0.5 - cy
    if name == "Power":
        r, stroke = width * 0.26, width * 0.075
        ring = coverage(stroke / 2 - abs(math.hypot(px, py) - r))
        # The ring opens at the top, where the bar stands.
        angle = math.degrees(math.atan2(px, -py))
        if abs(angle) < 40:
            ring = 0.0
        bar = 0.0
        if -r * 1.25 <= py <= -r * 0.05:
            bar = coverage(stroke / 2 - abs(px))
        return max(ring, bar)
    if name == "Dice":
        step, pip = width * 0.26, width * 0.09
        best = 0.0
        for (gx, gy) in ((-1, -1), (1, -1), (0, 0), (-1, 1), (1, 1)):
            best = max(best, coverage(pip - math.hypot(px - gx * step, py - gy * step)))
        return best
    return 0.0


SYMBOL_COLOURS = {"Power": (255, 245, 235), "Dice": (40, 40, 40)}


def clamp(v):
    return 0 if v < 0 else 255 if v > 255 else int(v)


def frame_pixels(name, width, height, frame, colour):
    """One frame: a rounded panel whose second frame is lit, or a soft disc,
    with the image's label or symbol over it."""
    out = bytearray(width * height * 4)
    label = LABELS.get(name)
    mask = label_mask(label[0], label[1], width, height, frame * height) if label else set()
    lit = 1.0 + 0.45 * frame
    radius = max(2.0, min(width, height) * 0.2)
    for y in range(height):
        for x in range(width):
            if name == "Node":
                d = math.hypot(x + 0.5 - width / 2, y + 0.5 - height / 2)
                alpha = clamp((width / 2 - 2 - d) * 255 / 3)
                shade = 1.0 - 0.4 * d / (width / 2)
            else:
                # Distance outside the rounded rectangle, for an antialiased edge.
                dx = max(radius - (x + 0.5), 0, (x + 0.5) - (width - radius))
                dy = max(radius - (y + 0.5), 0, (y + 0.5) - (height - radius))
                d = math.hypot(dx, dy) - radius
                alpha = clamp((0.5 - d) * 255)
                shade = 0.8 + 0.4 * (1 - y / max(1, height - 1))
                edge = min(x, y, width - 1 - x, height - 1 - y)
                if edge == 0:
                    shade *= 1.25
            rgb = [colour[c] * shade * lit for c in range(3)]
            if (x, y) in mask:
                rgb = list(label[2])
            elif name in SYMBOL_COLOURS:
                k = symbol_coverage(name, width, height, x, y)
                rgb = [rgb[c] * (1 - k) + SYMBOL_COLOURS[name][c] * k for c in range(3)]
            i = (y * width + x) * 4
            out[i:i + 4] = bytes((clamp(rgb[0]), clamp(rgb[1]), clamp(rgb[2]), alpha))
    return out


def background_ppm(width, height):
    """A dark vertical gradient with the lighter panels the controls sit on.
    The bottom panel holds the delay row's 86-pixel buttons placed at 1120
    with the same margin above and below."""
    rows = []
    panels = [(20, 60, 1168, 160), (370, 260, 820, 850), (100, 1100, 1088, 1226)]
    for y in range(height):
        base = 34 + 20 * y / height
        row = bytearray()
        for x in range(width):
            v = base
            for (l, t, r, b) in panels:
                if l <= x < r and t <= y < b:
                    v = base + 18
            row += bytes((clamp(v + 8), clamp(v), clamp(v - 6)))
        rows.append(bytes(row))
    return b"P6\n%d %d\n255\n" % (width, height) + b"".join(rows)


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out_dir = argv[1] if len(argv) > 1 else os.path.join(root, "src", "product", "images")
    os.makedirs(out_dir, exist_ok=True)
    for name, width, height, frames, colour in IMAGES:
        frame_height = height // frames
        pixels = bytearray()
        for f in range(frames):
            pixels += frame_pixels(name, width, frame_height, f, colour)
        with open(os.path.join(out_dir, name + ".zimg"), "wb") as f:
            f.write(gen_zimg.type0(width, height, bytes(pixels)))
    name, width, height = BACKGROUND
    with tempfile.NamedTemporaryFile(suffix=".ppm") as ppm:
        ppm.write(background_ppm(width, height))
        ppm.flush()
        jpeg = subprocess.run(["cjpeg", "-quality", "85", "-optimize", ppm.name], check=True,
                              stdout=subprocess.PIPE).stdout
    with open(os.path.join(out_dir, name + ".zimg"), "wb") as f:
        f.write(gen_zimg.type1(width, height, jpeg))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
