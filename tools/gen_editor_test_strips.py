#!/usr/bin/env python3
"""Draws the image strips the editor's control tests load and writes them as
ZIMG containers into tests/editor/images (regenerated only by hand; the
output is committed). Frames of a strip are told apart by colour: frame i of
n has the colour FRAME_COLOURS[i % len], filling the frame; knob frames carry a
white pointer at the angle of their frame.

  gen_editor_test_strips.py [OUT_DIR]
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_zimg  # noqa: E402

# Distinct, saturated frame colours (R, G, B).
FRAME_COLOURS = [
    (230, 40, 40), (40, 200, 60), (40, 90, 230), (240, 200, 30), (200, 60, 220),
    (30, 200, 210), (250, 130, 20), (120, 240, 120), (140, 80, 30), (90, 90, 90),
]


def frame_colour(i):
    return FRAME_COLOURS[i % len(FRAME_COLOURS)]


def blank(width, height):
    return bytearray(width * height * 4)


def put(pixels, width, x, y, rgba):
    o = (y * width + x) * 4
    pixels[o:o + 4] = bytes(rgba)


def knob_strip(size, frames):
    """Square frames: a disc of the frame's colour with a white pointer."""
    width, height = size, size * frames
    out = blank(width, height)
    r = size / 2 - 1
    for f in range(frames):
        colour = frame_colour(f)
        angle = math.radians(-140 + 280 * f / max(1, frames - 1))
        for y in range(size):
            for x in range(size):
                dx, dy = x + 0.5 - size / 2, y + 0.5 - size / 2
                d = math.hypot(dx, dy)
                if d > r:
                    continue
                # The pointer: near the ray from the centre at the frame's angle.
                px, py = math.sin(angle), -math.cos(angle)
                along = dx * px + dy * py
                across = abs(dx * py - dy * px)
                pointer = along > r * 0.3 and across < max(1.0, size / 24)
                rgba = (255, 255, 255, 255) if pointer else colour + (255,)
                put(out, width, x, f * size + y, rgba)
    return width, height, out


def solid_strip(width, frame_height, frames, alpha=255):
    out = blank(width, frame_height * frames)
    for f in range(frames):
        rgba = frame_colour(f) + (alpha,)
        for y in range(frame_height):
            for x in range(width):
                put(out, width, x, f * frame_height + y, rgba)
    return width, frame_height * frames, out


def bordered(width, height, border, edge, inside):
    """A panel: an edge colour on the border rows and columns, inside within."""
    out = blank(width, height)
    for y in range(height):
        for x in range(width):
            on_edge = x < border or y < border or x >= width - border or y >= height - border
            put(out, width, x, y, (edge if on_edge else inside) + (255,))
    return width, height, out


def ring(size, colour):
    out = blank(size, size)
    for y in range(size):
        for x in range(size):
            d = math.hypot(x + 0.5 - size / 2, y + 0.5 - size / 2)
            if size / 2 - 6 <= d <= size / 2 - 1:
                put(out, size, x, y, colour + (255,))
    return size, size, out


def pointer(size):
    """A bar from the centre straight up: rotating it shows the angle."""
    out = blank(size, size)
    for y in range(2, size // 2):
        for x in range(size // 2 - 2, size // 2 + 2):
            put(out, size, x, y, (250, 250, 250, 255))
    return size, size, out


def gradient(width, height, vertical):
    """Colour steps along one axis: each tenth of the length its own colour."""
    out = blank(width, height)
    for y in range(height):
        for x in range(width):
            t = y / height if vertical else x / width
            put(out, width, x, y, frame_colour(int(t * 10)) + (255,))
    return width, height, out


def disc(size, colour, alpha=255):
    """A filled disc on transparency (a handle)."""
    out = blank(size, size)
    for y in range(size):
        for x in range(size):
            if math.hypot(x + 0.5 - size / 2, y + 0.5 - size / 2) <= size / 2 - 0.5:
                put(out, size, x, y, colour + (alpha,))
    return size, size, out


def half_clear_strip(size, frames):
    """Solid frames, but in frame 1 the left half has alpha 127."""
    width, height, out = solid_strip(size, size, frames)
    for y in range(size, 2 * size):
        for x in range(size // 2):
            out[(y * width + x) * 4 + 3] = 127
    return width, height, out


IMAGES = {
    # A knob of 20 frames, 64 wide, with its smaller variant 32 wide.
    "knob": knob_strip(64, 20),
    "knob2": knob_strip(32, 20),
    "knobdisabled": bordered(64, 64, 4, (160, 160, 160), (110, 110, 110)),
    "button": solid_strip(120, 44, 2),
    "strip5": solid_strip(40, 40, 5),
    "single": solid_strip(40, 40, 1),
    "tall": solid_strip(50, 50, 4),
    "arc": ring(64, (250, 200, 40)),
    "rotated": pointer(64),
    "hbar": gradient(100, 20, False),
    "vbar": gradient(20, 100, True),
    "panel": bordered(60, 24, 6, (250, 250, 250), (40, 60, 120)),
    "picture": bordered(48, 32, 4, (250, 130, 20), (40, 200, 60)),
    "picturedisabled": bordered(48, 32, 4, (120, 120, 120), (70, 70, 70)),
    # Slider parts: a handle, its shadow, tracks and a highlight.
    "handle": bordered(20, 12, 2, (250, 250, 250), (200, 200, 200)),
    "handledisabled": bordered(20, 12, 2, (120, 120, 120), (90, 90, 90)),
    "shadow": solid_strip(20, 12, 1, 128),
    "track": bordered(20, 100, 3, (160, 160, 160), (50, 50, 60)),
    "trackdisabled": bordered(20, 100, 3, (90, 90, 90), (60, 60, 60)),
    "trackhl": bordered(20, 100, 3, (250, 200, 40), (200, 120, 20)),
    "htrack": bordered(100, 20, 3, (160, 160, 160), (50, 50, 60)),
    "htrackhl": bordered(100, 20, 3, (250, 200, 40), (200, 120, 20)),
    # Switch strips: four states, and two whose second frame is half clear.
    "switch4": solid_strip(40, 20, 4),
    "holes": half_clear_strip(40, 2),
    # XY pad handle and background; order editor frames.
    "node": disc(32, (250, 250, 250)),
    "nodedisabled": disc(32, (120, 120, 120)),
    "padbg": bordered(100, 100, 8, (160, 160, 160), (30, 40, 60)),
    "orderitems": solid_strip(40, 30, 3),
}


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = argv[1] if len(argv) > 1 else os.path.join(here, "..", "tests", "editor", "images")
    os.makedirs(out_dir, exist_ok=True)
    for name, (width, height, pixels) in sorted(IMAGES.items()):
        with open(os.path.join(out_dir, name + ".zimg"), "wb") as f:
            f.write(gen_zimg.type0(width, height, bytes(pixels)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
