#!/usr/bin/env python3
"""Draws the cursor pictures of the flat test style and writes them as a C++
include.

There is one 16 x 16 picture per standard cursor (arrow to hollow) and one
each for the two drag cursors (drop allowed, drop refused): a shape in the
cursor's own opaque colour with a one-pixel dark outline on a transparent
ground, so that every cursor differs from every other in shape or colour,
and a hot spot where the shape points. Pixels are R, G, B, A bytes, rows top
to bottom, as ZBitmap stores them.

The output is committed; run this by hand after changing a picture.

Usage: gen_test_cursors.py [output]   (default: tests/support/ZTestCursors.inc)
"""
import colorsys
import os
import sys

SIZE = 16

# Name, shape and hot spot, in cursor number order.
CURSORS = [
    ("arrow", "arrow", (0, 0)),
    ("wait", "hourglass", (8, 8)),
    ("cross", "plus", (8, 8)),
    ("ibeam", "ibeam", (8, 8)),
    ("link", "disc", (8, 2)),
    ("no", "ring", (8, 8)),
    ("pen", "slash", (0, 15)),
    ("eraser", "block", (2, 13)),
    ("selection", "frame", (0, 0)),
    ("move", "diamond", (8, 8)),
    ("size", "diagonal", (8, 8)),
    ("arrowud", "vbar", (8, 8)),
    ("arrowlr", "hbar", (8, 8)),
    ("hollow", "hollowarrow", (0, 0)),
    ("drop", "check", (8, 8)),
    ("nodrop", "xmark", (8, 8)),
]


def inside(shape, x, y):
    cx, cy = x - 7.5, y - 7.5
    if shape == "arrow":
        return x <= 11 and y <= 15 and x <= y * 0.75
    if shape == "hollowarrow":
        return x <= 11 and y <= 15 and x <= y * 0.75 and not (2 <= x <= 6 and y >= 6 and x <= y * 0.75 - 2)
    if shape == "hourglass":
        return abs(cx) <= abs(cy) + 1 and 1 <= y <= 14
    if shape == "plus":
        return abs(cx) < 1.5 or abs(cy) < 1.5
    if shape == "ibeam":
        return abs(cx) < 1.5 or (abs(cy) > 5.5 and abs(cx) < 4.5)
    if shape == "disc":
        return cx * cx + cy * cy <= 36
    if shape == "ring":
        return 16 <= cx * cx + cy * cy <= 49
    if shape == "slash":
        return abs(cx + cy) < 2
    if shape == "block":
        return 2 <= x <= 13 and 5 <= y <= 12
    if shape == "frame":
        return (x in (1, 14) or y in (1, 14)) and 1 <= x <= 14 and 1 <= y <= 14
    if shape == "diamond":
        return abs(cx) + abs(cy) <= 7
    if shape == "diagonal":
        return abs(cx - cy) < 2.5
    if shape == "vbar":
        return abs(cx) < 2.5
    if shape == "hbar":
        return abs(cy) < 2.5
    if shape == "check":
        return (abs((x - 2) - (y - 8)) < 1.5 and x <= 6) or (abs((x - 6) + (y - 12)) < 1.5 and x >= 6)
    if shape == "xmark":
        return abs(cx - cy) < 1.5 or abs(cx + cy) < 1.5
    raise ValueError(shape)


def picture(index, shape):
    r, g, b = colorsys.hsv_to_rgb(index / len(CURSORS), 0.8, 0.9)
    fill = (int(r * 255), int(g * 255), int(b * 255), 255)
    mask = [[inside(shape, x, y) for x in range(SIZE)] for y in range(SIZE)]
    out = []
    for y in range(SIZE):
        for x in range(SIZE):
            if mask[y][x]:
                edge = any(
                    not (0 <= x + dx < SIZE and 0 <= y + dy < SIZE and mask[y + dy][x + dx])
                    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))
                )
                out.extend((20, 20, 20, 255) if edge else fill)
            else:
                out.extend((0, 0, 0, 0))
    return out


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "tests", "support", "ZTestCursors.inc")
    lines = [
        "// Cursor pictures of the flat test style, written by tools/gen_test_cursors.py.",
        "// 16 x 16, R, G, B, A bytes, rows top to bottom; one per cursor number.",
        "// clang-format off",
        "static constexpr int ZTestCursorSize = %d;" % SIZE,
        "static constexpr int ZTestCursorCount = %d;" % len(CURSORS),
        "static constexpr int ZTestCursorHotSpots[%d][2] = {%s};"
        % (len(CURSORS), ", ".join("{%d, %d}" % hot for _, _, hot in CURSORS)),
        "static constexpr unsigned char ZTestCursorPixels[%d][%d] = {" % (len(CURSORS), SIZE * SIZE * 4),
    ]
    for i, (name, shape, _) in enumerate(CURSORS):
        data = picture(i, shape)
        lines.append("  // %s" % name)
        lines.append("  {")
        for row in range(SIZE):
            chunk = data[row * SIZE * 4:(row + 1) * SIZE * 4]
            lines.append("    " + ",".join(str(v) for v in chunk) + ",")
        lines.append("  },")
    lines.append("};")
    lines.append("// clang-format on")
    with open(target, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
