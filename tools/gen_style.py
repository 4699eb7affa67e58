#!/usr/bin/env python3
"""Draws the default skin and writes it out.

Everything here is plain geometry (strokes, discs, arcs, rounded frames and
gradients, anti-aliased through signed distances), so the output depends on
nothing but this file:

- src/gui/style/ZStyleArt.inc: the standard icons, once 26 x 26 and once
  13 x 13 pixels, each a zlib-packed "MASK" stream (magic, width, height, two
  zero words, one coverage byte per pixel, 32-bit little-endian header), and
  the standard cursors, each a zlib-packed 64 x 64 32-bit TGA (type 2,
  top-left origin) with its hot spot in image pixels.
- tests/data/styles/Neon.zstyle: a style library with the Neon colours.
- The default style library, which tools/gen_module_resources.py embeds in
  the module (it imports style_library() from here).

A style library is a 12-byte header (0, definition size, blob size), the
zlib-packed XML document with root "zstyle", then the packed images in the
order of its "resources" list. Images are TGA; the three check marks of list
rows are "MASK" streams. Arcs are vertical strips of square frames.

The output is committed; run this by hand after changing a picture.
Usage: gen_style.py            (writes the two files above)
"""
import math
import re
import struct
import sys
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# --- Signed distances (negative inside) ---------------------------------------------


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy
    t = 0.0 if ll == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / ll))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def poly_inside(pts, x, y):
    inside = False
    n = len(pts)
    for i in range(n):
        (ax, ay), (bx, by) = pts[i], pts[(i + 1) % n]
        if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
            inside = not inside
    return inside


def polyline_dist(pts, x, y, closed):
    n = len(pts)
    last = n if closed else n - 1
    return min(seg_dist(x, y, *pts[i], *pts[(i + 1) % n]) for i in range(last))


def box_dist(x, y, x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
    qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
    return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r


def point(cx, cy, r, deg):
    a = math.radians(deg)
    return (cx + r * math.cos(a), cy - r * math.sin(a))


def arc_dist(x, y, cx, cy, r, a0, a1):
    """Distance to the arc from a0 to a1 degrees, counter-clockwise on screen."""
    a = math.degrees(math.atan2(cy - y, x - cx)) % 360.0
    lo = a0 % 360.0
    span = (a1 - a0) % 360.0 if (a1 - a0) % 360.0 else 360.0
    if (a - lo) % 360.0 <= span:
        return abs(math.hypot(x - cx, y - cy) - r)
    return min(math.hypot(x - p[0], y - p[1]) for p in (point(cx, cy, r, a0), point(cx, cy, r, a1)))


# Shapes: ('poly', pts) ('disc', cx, cy, r) ('box', x0, y0, x1, y1, r) are areas;
# ('line', pts) ('loop', pts) ('ring', cx, cy, r) ('arc', cx, cy, r, a0, a1) are
# centre lines; ('union', [areas]) joins areas.


def area_dist(shape, x, y):
    kind = shape[0]
    if kind == 'poly':
        d = polyline_dist(shape[1], x, y, True)
        return -d if poly_inside(shape[1], x, y) else d
    if kind == 'disc':
        return math.hypot(x - shape[1], y - shape[2]) - shape[3]
    if kind == 'box':
        return box_dist(x, y, *shape[1:])
    if kind == 'union':
        return min(area_dist(s, x, y) for s in shape[1])
    raise ValueError(kind)


def line_dist(shape, x, y):
    kind = shape[0]
    if kind == 'line':
        return polyline_dist(shape[1], x, y, False)
    if kind == 'loop':
        return polyline_dist(shape[1], x, y, True)
    if kind == 'ring':
        return abs(math.hypot(x - shape[1], y - shape[2]) - shape[3])
    if kind == 'arc':
        return arc_dist(x, y, *shape[1:])
    return abs(area_dist(shape, x, y))


def cover(d):
    """Coverage of a pixel whose centre lies d pixels outside an edge."""
    return max(0.0, min(1.0, 0.5 - d))


# --- Icons ----------------------------------------------------------------------------
# Drawn on a 26-unit square; the 13-pixel set draws the same at half size with
# strokes kept at least a pixel wide. Each icon is a list of operations:
# ('s', shape, width) strokes, ('f', shape) fills, ('c', shape) / ('cs', shape,
# width) cut coverage away again.

W = 2.2  # normal stroke
T = 1.5  # thin stroke


def S(shape, w=W):
    return ('s', shape, w)


def F(shape):
    return ('f', shape)


def C(shape):
    return ('c', shape)


def CS(shape, w=W):
    return ('cs', shape, w)


def line(*pts):
    return ('line', list(pts))


def loop(*pts):
    return ('loop', list(pts))


def poly(*pts):
    return ('poly', list(pts))


def box(x0, y0, x1, y1, r=0.0):
    return ('box', x0, y0, x1, y1, r)


def disc(cx, cy, r):
    return ('disc', cx, cy, r)


def ring(cx, cy, r):
    return ('ring', cx, cy, r)


def arc(cx, cy, r, a0, a1):
    return ('arc', cx, cy, r, a0, a1)


def mirror_x(pts):
    return [(26 - x, y) for x, y in pts]


def turn(pts, quarter):
    """Turns points about the centre by quarter turns clockwise."""
    out = []
    for x, y in pts:
        for _ in range(quarter % 4):
            x, y = 26 - y, x
        out.append((x, y))
    return out


def head(tip, angle, size=5.0):
    """An arrow head at tip pointing along angle (degrees, screen up = 90)."""
    a = math.radians(angle)
    bx, by = tip[0] - size * math.cos(a), tip[1] + size * math.sin(a)
    px, py = -math.sin(a) * size * 0.8, -math.cos(a) * size * 0.8
    return F(poly(tip, (bx + px, by + py), (bx - px, by - py)))


def arrow(x0, y0, x1, y1, w=W, size=5.5):
    a = math.degrees(math.atan2(y0 - y1, x1 - x0))
    back = (x1 - (size * 0.6) * math.cos(math.radians(a)), y1 + (size * 0.6) * math.sin(math.radians(a)))
    return [S(line((x0, y0), back), w), head((x1, y1), a, size)]


def chevron(quarter, w=W, depth=3.5, half=7.0):
    return [S(line(*turn([(13 - depth + 1, 13 - half), (13 + depth + 1, 13), (13 - depth + 1, 13 + half)], quarter)), w)]


def triangle(quarter):
    return [F(poly(*turn([(9, 6), (19.5, 13), (9, 20)], quarter)))]


def magnifier(extra):
    return [S(ring(11, 11, 6.5)), S(line((15.8, 15.8), (22, 22)), 3.0)] + extra


def speaker():
    return [F(poly((4, 10), (8, 10), (13, 5.5), (13, 20.5), (8, 16), (4, 16)))]


def page():
    return [S(loop((6, 3), (16, 3), (20, 7), (20, 23), (6, 23))), S(line((16, 3), (16, 7), (20, 7)), T)]


def folder():
    return [S(loop((3, 6), (10, 6), (12, 8.5), (23, 8.5), (23, 21), (3, 21)))]


def star(cx, cy, ro, ri):
    return poly(*[point(cx, cy, ro if i % 2 == 0 else ri, 90 + 36 * i) for i in range(10)])


def heart():
    return ('union', [disc(9, 10, 5), disc(17, 10, 5), poly((4.3, 11.8), (21.7, 11.8), (13, 22))])


def gear():
    pts = []
    for i in range(32):
        a = 360.0 * i / 32
        pts.append(point(13, 13, 10 if (i // 2) % 2 == 0 else 7.6, a + 5.625))
    return pts


def padlock(open_):
    shackle = arc(13, 10, 4.5, 0, 180) if not open_ else arc(18, 8, 4, 0, 180)
    legs = line((8.5, 10), (8.5, 12)) if not open_ else line((22, 8), (22, 11))
    right = line((17.5, 10), (17.5, 12)) if not open_ else line((14, 8), (14, 12))
    return [F(box(6, 12, 20, 22, 1.5)), S(shackle), S(legs), S(right), C(disc(13, 16, 1.6))]


def fourway():
    out = []
    for q in range(4):
        (x0, y0), (x1, y1) = turn([(13, 13), (13, 3)], q)
        out += arrow(x0, y0, x1, y1, 1.8, 4.5)
    return out


ICONS = {
    'left': chevron(2), 'right': chevron(0), 'up': chevron(3), 'down': chevron(1),
    'leftthin': chevron(2, T, 4.5, 9), 'rightthin': chevron(0, T, 4.5, 9),
    'upthin': chevron(3, T, 4.5, 9), 'downthin': chevron(1, T, 4.5, 9),
    'righttriangle': triangle(0), 'lefttriangle': triangle(2), 'uptriangle': triangle(3),
    'downtriangle': triangle(1),
    'add': [S(line((13, 5), (13, 21)), 2.6), S(line((5, 13), (21, 13)), 2.6)],
    'delete': [S(loop((7, 8), (19, 8), (18, 22), (8, 22))), S(line((4.5, 6), (21.5, 6))),
               S(line((10.5, 5.5), (11, 3.5), (15, 3.5), (15.5, 5.5)), T), S(line((11, 11), (11, 19)), T),
               S(line((15, 11), (15, 19)), T)],
    'duplicate': [S(box(3, 3, 16, 16, 2)), F(box(9, 9, 23, 23, 2)), C(box(11.2, 11.2, 20.8, 20.8, 0.5))],
    'report': page() + [S(line((9, 11), (17, 11)), T), S(line((9, 15), (17, 15)), T), S(line((9, 19), (14, 19)), T)],
    'list': sum(([F(disc(5.5, y, 1.8)), S(line((10, y), (22, y)))] for y in (7, 13, 19)), []),
    'eye': [S(('union', [poly(*[point(13, 22, 13.5, a) for a in range(42, 139, 6)]),
                         poly(*[point(13, 4, 13.5, a) for a in range(222, 319, 6)])]), 1.8), F(disc(13, 13, 3.6))],
    'rotate-left': [S(arc(13, 14, 8, -90, 135))] + [head(point(13, 14, 8, 135), 225, 5.5)],
    'rotate-right': [S(arc(13, 14, 8, 45, 270))] + [head(point(13, 14, 8, 45), -45, 5.5)],
    'reorder': arrow(9, 20, 9, 4, W, 5) + arrow(17, 6, 17, 22, W, 5),
    'sort': [S(line((4, 7), (22, 7))), S(line((4, 13), (16, 13))), S(line((4, 19), (10, 19)))],
    'sortdown': [S(line((4, 7), (10, 7))), S(line((4, 13), (16, 13))), S(line((4, 19), (22, 19)))],
    'minus': [S(line((5, 13), (21, 13)), 2.6)],
    'mul': [S(line((7, 7), (19, 19)), 2.4), S(line((19, 7), (7, 19)), 2.4)],
    'div': [S(line((5, 13), (21, 13)), 2.4), F(disc(13, 7, 2)), F(disc(13, 19, 2))],
    'close': [S(line((5, 5), (21, 21)), 2.6), S(line((21, 5), (5, 21)), 2.6)],
    'maximize': [S(box(4, 5, 22, 21, 1)), S(line((4, 8.5), (22, 8.5)), T)],
    'unmaximize': [S(line((9, 8), (9, 4.5), (22, 4.5), (22, 15), (18, 15)), T), S(box(4, 9, 17, 21, 1))],
    'minimize': [S(line((6, 20), (20, 20)), 2.6)],
    'help': [S(ring(13, 13, 10), 1.8), S(arc(13, 10.5, 3.6, -60, 180)), S(line((14.8, 13.6), (13, 15.5), (13, 16.5))),
             F(disc(13, 19.8, 1.5))],
    'collapse': chevron(3, W, 3, 6) + [S(line((5, 20), (21, 20)))],
    'collapseh': chevron(2, W, 3, 6) + [S(line((20, 5), (20, 21)))],
    'fullscreen': [S(line((4, 9), (4, 4), (9, 4))), S(line((17, 4), (22, 4), (22, 9))),
                   S(line((22, 17), (22, 22), (17, 22))), S(line((9, 22), (4, 22), (4, 17)))],
    'showpopup': [F(poly((6, 10), (20, 10), (13, 18)))],
    'load': [S(loop((3, 5), (10, 5), (12, 7.5), (20, 7.5), (20, 10.5))), S(loop((3, 5), (3, 21), (19, 21), (23, 11), (7, 11), (3, 21)))],
    'save': [S(loop((4, 4), (18, 4), (22, 8), (22, 22), (4, 22))), F(box(8, 4, 16, 10, 0.5)), S(box(8, 14, 18, 22, 0.5), T)],
    'saveas': [S(line((14, 22), (4, 22), (4, 4), (18, 4), (22, 8), (22, 11))), F(box(8, 4, 15, 9.5, 0.5)),
               F(poly((16, 23), (16.5, 20), (22.5, 14), (25, 16.5), (19, 22.5)))],
    'download': arrow(13, 3, 13, 17, W, 6) + [S(line((4, 17), (4, 22), (22, 22), (22, 17)))],
    'upload': arrow(13, 18, 13, 3, W, 6) + [S(line((4, 17), (4, 22), (22, 22), (22, 17)))],
    'export': [S(line((15, 4), (4, 4), (4, 22), (15, 22)))] + arrow(10, 13, 23, 13, W, 6),
    'import': [S(line((11, 4), (22, 4), (22, 22), (11, 22)))] + arrow(3, 13, 16, 13, W, 6),
    'directory': folder() + [S(line((3, 11.5), (23, 11.5)), T)],
    'directoryup': folder() + arrow(13, 18.5, 13, 10, 1.8, 5),
    'drive': [S(box(3, 8, 23, 19, 2.5)), F(disc(18.5, 13.5, 1.7)), S(line((6.5, 13.5), (13, 13.5)), T)],
    'ok': [S(line((5, 13.5), (10.5, 19), (21, 7)), 2.8)],
    'cancel': [S(ring(13, 13, 9.5)), S(line((9, 9), (17, 17))), S(line((17, 9), (9, 17)))],
    'enable': [S(arc(13, 14, 8.5, 120, 420)), S(line((13, 3), (13, 12)))],
    'pencil': [F(poly((4, 22), (5, 17), (17, 5), (21, 9), (9, 21))), C(poly((6.8, 17.6), (17, 7.4), (18.6, 9), (8.4, 19.2))),
               S(line((15, 7), (19, 11)), 1.0)],
    'selector': [S(line((3 + i * 5, 4), (3 + i * 5 + 2.8, 4)), 1.7) for i in range(4)]
                + [S(line((3 + i * 5, 22), (3 + i * 5 + 2.8, 22)), 1.7) for i in range(4)]
                + [S(line((3, 4 + i * 6), (3, 4 + i * 6 + 3)), 1.7) for i in range(3)]
                + [S(line((23, 4 + i * 6), (23, 4 + i * 6 + 3)), 1.7) for i in range(3)] + [S(line((3, 22), (3, 22)), 1.7)],
    'eraser': [S(loop((4, 16), (14, 6), (22, 14), (12, 24))), F(poly((4, 16), (9, 11), (17, 19), (12, 24)))],
    'hand': [F(box(7, 12, 20, 23, 3.5))] + [S(line((x, top), (x, 14)), 2.4) for x, top in ((8.5, 8), (11.8, 4.5), (15.2, 4), (18.5, 6.5))],
    'aim': [S(ring(13, 13, 7.5)), S(line((13, 2), (13, 8))), S(line((13, 18), (13, 24))), S(line((2, 13), (8, 13))),
            S(line((18, 13), (24, 13))), F(disc(13, 13, 1.6))],
    'arrow': [F(poly((7, 3), (7, 20), (11, 16.5), (14, 23), (17, 21.6), (14.2, 15.4), (19.5, 15)))],
    'undo': [S(arc(14, 15, 7, -90, 90))] + [S(line((14, 22), (9, 22)))] + [head((5, 8), 180, 5.5), S(line((14, 8), (8, 8)))],
    'redo': [S(arc(12, 15, 7, 90, 270))] + [S(line((12, 22), (17, 22)))] + [head((21, 8), 0, 5.5), S(line((12, 8), (18, 8)))],
    'snaphorizontal': [F(box(3, 5, 9, 21, 1)), F(box(17, 5, 23, 21, 1)), S(line((10, 13), (16, 13)), T)],
    'snapvertical': [F(box(5, 3, 21, 9, 1)), F(box(5, 17, 21, 23, 1)), S(line((13, 10), (13, 16)), T)],
    'grid': [S(box(3, 3, 23, 23, 0.5), T), S(line((9.7, 3), (9.7, 23)), T), S(line((16.3, 3), (16.3, 23)), T),
             S(line((3, 9.7), (23, 9.7)), T), S(line((3, 16.3), (23, 16.3)), T)],
    'fadeout': [F(poly((3, 5), (23, 21), (3, 21)))],
    'fadein': [F(poly((23, 5), (23, 21), (3, 21)))],
    'lock': padlock(False), 'unlock': padlock(True),
    'clipboardcopy': [S(box(3, 3, 16, 17, 1.5)), F(box(9, 9, 23, 23, 1.5)), C(box(11, 11, 21, 21, 0.5)),
                      S(line((13, 14.5), (19, 14.5)), T), S(line((13, 18), (19, 18)), T)],
    'clipboardpaste': [S(box(5, 5, 21, 23, 2)), F(box(9, 3, 17, 7.5, 1.5)), S(line((9, 13), (17, 13)), T),
                       S(line((9, 17), (15, 17)), T)],
    'play': [F(poly((8, 5), (21, 13), (8, 21)))],
    'mute': speaker() + [S(line((16, 10), (22, 16)), 1.8), S(line((22, 10), (16, 16)), 1.8)],
    'pause': [F(box(6.5, 5, 11, 21, 0.8)), F(box(15, 5, 19.5, 21, 0.8))],
    'record': [F(disc(13, 13, 7.5))],
    'start': [S(ring(13, 13, 10), 1.8), F(poly((10, 8), (18, 13), (10, 18)))],
    'stop': [F(box(6, 6, 20, 20, 1))],
    'repeat': [S(line((6, 16), (6, 9), (19, 9))), head((23, 9), 0, 5), S(line((20, 10), (20, 17), (7, 17))), head((3, 17), 180, 5)],
    'rewindleft': [F(poly((13, 6), (13, 20), (3, 13))), F(poly((23, 6), (23, 20), (13, 13)))],
    'rewindright': [F(poly((3, 6), (3, 20), (13, 13))), F(poly((13, 6), (13, 20), (23, 13)))],
    'nextsong': [F(poly((5, 6), (5, 20), (16, 13))), F(box(17, 6, 20.5, 20, 0.5))],
    'prevsong': [F(poly((21, 6), (21, 20), (10, 13))), F(box(5.5, 6, 9, 20, 0.5))],
    'input': [S(line((20, 4), (23, 4), (23, 22), (20, 22)))] + arrow(2, 13, 17, 13, W, 6),
    'sidechain': [S(line((3, 8), (23, 8)))] + arrow(8, 8, 8, 21, 1.8, 5) + [S(line((13, 19), (23, 19)), 1.8)],
    'output': [S(line((6, 4), (3, 4), (3, 22), (6, 22)))] + arrow(8, 13, 24, 13, W, 6),
    'invertphase': [S(ring(13, 13, 7.5)), S(line((6, 21), (20, 5)))],
    'panic': [S(loop((13, 3.5), (23, 21.5), (3, 21.5)), 1.8), S(line((13, 9.5), (13, 15)), 2.4), F(disc(13, 18.5, 1.4))],
    'sound': speaker() + [S(arc(13, 13, 4, -45, 45), 1.8), S(arc(13, 13, 8, -50, 50), 1.8)],
    'zoomin': magnifier([S(line((8, 11), (14, 11)), 1.8), S(line((11, 8), (11, 14)), 1.8)]),
    'zoomout': magnifier([S(line((8, 11), (14, 11)), 1.8)]),
    'zoomdefault': magnifier([S(line((8, 9.5), (14, 9.5)), 1.6), S(line((8, 12.5), (14, 12.5)), 1.6)]),
    'parallel': [F(disc(3.5, 13, 2)), F(disc(22.5, 13, 2)), S(line((3.5, 13), (7, 6), (19, 6), (22.5, 13))),
                 S(line((3.5, 13), (7, 20), (19, 20), (22.5, 13)))],
    'serial': [F(box(2, 9, 8, 17, 1)), F(box(10, 9, 16, 17, 1)), F(box(18, 9, 24, 17, 1)), S(line((2, 13), (24, 13)), T)],
    'swap': arrow(4, 9, 22, 9, W, 5) + arrow(22, 17, 4, 17, W, 5),
    'feedback': [S(line((3, 18), (23, 18)))] + [S(line((20, 18), (20, 7), (9, 7)))] + [head((4, 7), 180, 5.5)],
    'bullet1': [F(disc(13, 13, 4))],
    'bullet2': [S(ring(13, 13, 3.8), 1.8)],
    'bullet3': [F(box(9.5, 9.5, 16.5, 16.5, 0.5))],
    'checkboxoff': [S(box(4, 4, 22, 22, 2.5))],
    'checkboxon': [S(box(4, 4, 22, 22, 2.5)), S(line((8, 13.5), (11.5, 17), (18, 9)), 2.5)],
    'checkboxgrayed': [S(box(4, 4, 22, 22, 2.5)), F(box(8, 11.5, 18, 14.5, 0.5))],
    'www': [S(ring(13, 13, 10), 1.7), S(loop(*[(13 + 4.5 * math.cos(math.radians(a)), 13 - 10 * math.sin(math.radians(a)))
                                               for a in range(0, 360, 10)]), 1.4),
            S(line((13, 3), (13, 23)), 1.4), S(line((3, 13), (23, 13)), 1.4)],
    'mail': [S(box(3, 6, 23, 20, 1.5)), S(line((3.5, 7), (13, 14.5), (22.5, 7)), 1.8)],
    'message': [F(('union', [box(3, 4, 23, 18, 3), poly((7, 16), (7, 23), (13, 17))]))],
    'phone': [S(box(8, 3, 18, 23, 2)), F(disc(13, 19.5, 1.3)), S(line((11.5, 6), (14.5, 6)), 1.2)],
    'video': [S(box(2.5, 7, 17, 19, 2)), F(poly((18, 13), (24, 8), (24, 18)))],
    'audio': [S(line((17, 19), (17, 4), (22, 6.5))), F(disc(13.5, 19, 3.8))],
    'midi': [S(ring(13, 13, 10), 1.8)] + [F(disc(*point(13, 13, 5.5, a), 1.5)) for a in (180, 135, 90, 45, 0)] + [F(box(11.5, 19.5, 14.5, 22, 0.5))],
    'facebook': [F(disc(9, 8, 3.5)), F(disc(18, 9, 3)), F(('union', [box(3, 13, 15, 22, 4)])), F(box(14.5, 14, 23.5, 21, 3.5))],
    'twitter': [S(box(3, 4, 23, 18, 4)), F(poly((7, 17), (6, 23), (12, 17.5))), F(disc(8.5, 11, 1.6)), F(disc(13, 11, 1.6)), F(disc(17.5, 11, 1.6))],
    'youtube': [S(ring(13, 13, 10), 1.8), S(ring(13, 13, 6.5), 1.0), F(poly((10.5, 9.5), (17, 13), (10.5, 16.5)))],
    'thumbup': [F(box(3, 12, 7, 22, 1)), F(('union', [poly((9, 12), (13, 4), (15.5, 5), (15, 11), (22, 11), (23, 14), (20.5, 22), (9, 22))]))],
    'thumbdown': [F(box(3, 4, 7, 14, 1)), F(('union', [poly((9, 14), (13, 22), (15.5, 21), (15, 15), (22, 15), (23, 12), (20.5, 4), (9, 4))]))],
    'starfull': [F(star(13, 13.8, 10.5, 4.3))],
    'starempty': [S(star(13, 13.8, 10, 4.1), 1.7)],
    'heartfull': [F(heart())],
    'heartempty': [S(heart(), 1.8)],
    'presets': [S(box(3, 10, 23, 22, 1.5)), S(line((5, 7), (21, 7)), 1.6), S(line((7, 4), (19, 4)), 1.4)],
    'randomize': [S(box(4, 4, 22, 22, 3), 1.8)] + [F(disc(x, y, 1.8)) for x, y in ((8.5, 8.5), (17.5, 8.5), (13, 13), (8.5, 17.5), (17.5, 17.5))],
    'process': [S(arc(13, 13, 8, 20, 160)), head(point(13, 13, 8, 160), 250, 5), S(arc(13, 13, 8, 200, 340)), head(point(13, 13, 8, 340), 70, 5)],
    'settings': [F(poly(*gear())), C(disc(13, 13, 3.3))],
    'menu': [S(line((4, 7), (22, 7)), 2.4), S(line((4, 13), (22, 13)), 2.4), S(line((4, 19), (22, 19)), 2.4)],
    'reset': [S(arc(13, 13, 8.5, 110, 400))] + [head(point(13, 13, 8.5, 110), 20, 5.5)],
    'meters': [F(box(4, 13, 8, 22, 0.5)), F(box(11, 6, 15, 22, 0.5)), F(box(18, 10, 22, 22, 0.5))],
    'metervu': [S(arc(13, 19, 10, 30, 150), 1.8), S(line((13, 19), (18, 10.5)), 1.8), F(disc(13, 19, 2.2)), S(line((3, 22), (23, 22)), T)],
    'analyse': [S(line((3, 20), (6, 14), (9, 16), (12, 7), (15, 12), (18, 10), (21, 17), (23, 15)), 1.8), S(line((3, 23), (23, 23)), T)],
    'normalize': [S(line((3, 4), (23, 4)), T)] + [F(box(x, 6.5, x + 3.5, 22, 0.5)) for x in (4, 9.5, 15, 20)],
    'search': magnifier([]),
    'dragndrop': fourway(),
    'keyboard': [S(box(3, 5, 23, 21, 1), 1.6), S(line((9.7, 14), (9.7, 21)), 1.2), S(line((16.3, 14), (16.3, 21)), 1.2),
                 F(box(7.7, 5, 11.7, 14, 0.3)), F(box(14.3, 5, 18.3, 14, 0.3))],
    'tap': [F(disc(13, 15, 4)), S(arc(13, 15, 7.5, 30, 150), 1.6), S(arc(13, 15, 11, 40, 140), 1.6)],
    'eq': [S(line((6, 3), (6, 23)), T), S(line((13, 3), (13, 23)), T), S(line((20, 3), (20, 23)), T),
           F(box(3.5, 14, 8.5, 18, 1)), F(box(10.5, 6, 15.5, 10, 1)), F(box(17.5, 11, 22.5, 15, 1))],
    'graph': [S(line((4, 3), (4, 22), (23, 22)), 1.8), S(line((7, 18), (11, 11), (15, 14), (21, 5)), 1.8)],
    'clock': [S(ring(13, 13, 10), 1.8), S(line((13, 6.5), (13, 13), (17.5, 15.5)), 1.8)],
    'layout': [S(box(3, 4, 23, 22, 1), 1.8), S(line((3, 9.5), (23, 9.5)), T), S(line((11, 9.5), (11, 22)), T)],
    'morphing': [S(ring(9.5, 13, 6.5), 1.8), S(box(11.5, 6.5, 23, 19.5, 0.5), 1.8)],
    'network': [S(line((13, 6), (5.5, 19), (20.5, 19), (13, 6)), 1.4), F(disc(13, 6, 3.2)), F(disc(5.5, 19, 3.2)), F(disc(20.5, 19, 3.2))],
    'link': [S(box(2.5, 8.5, 14, 17.5, 4.5)), S(box(12, 8.5, 23.5, 17.5, 4.5))],
    'bypass': [S(line((3, 17), (23, 17))), S(line((6, 17), (6, 8), (20, 8), (20, 17)), 1.6), F(box(10, 13, 16, 21, 1))],
    'user': [F(disc(13, 8.5, 4.5)), F(('union', [poly(*[point(13, 23, 9, a) for a in range(0, 181, 10)])]))],
    'signal': [S(line(*[(3 + i * 0.5, 13 - 7 * math.sin(i * 0.5 / 20 * 2 * math.pi)) for i in range(41)]), 1.8)],
    'pin': [F(('union', [disc(13, 10, 7), poly((7, 13), (19, 13), (13, 23))])), C(disc(13, 10, 2.8))],
    'bell': [F(('union', [poly(*[point(13, 11, 6.5, a) for a in range(0, 181, 10)], (19.5, 18), (6.5, 18)),
                          box(3.5, 17, 22.5, 19.5, 1)])), F(disc(13, 21.5, 2.2)), F(disc(13, 3.8, 1.4))],
    'stepsequencer': [(F if (i + j) % 3 == 0 else lambda s: S(s, 1.2))(box(3 + i * 5.25, 6 + j * 8, 3 + i * 5.25 + 4, 6 + j * 8 + 6, 0.8))
                      for i in range(4) for j in range(2)],
}



def std_icon_names():
    """The icon keywords in enumerator order, as src/gui/ZStdIcon.h names them."""
    text = (ROOT / 'src/gui/ZStdIcon.h').read_text()
    body = text[text.index('Names[Count] = {'):]
    return re.findall(r'"([^"]+)"', body[:body.index('};')])


ICON_NAMES = std_icon_names()
ICON_SIZES = (26, 13)


def icon_coverage(name, size):
    """Coverage bytes, rows top to bottom, of one icon at size pixels."""
    ops = ICONS[name]
    s = size / 26.0
    out = bytearray()
    for py in range(size):
        for px in range(size):
            x, y = (px + 0.5) / s, (py + 0.5) / s
            c = 0.0
            for op in ops:
                if op[0] in ('s', 'cs'):
                    half = max(op[2] * s, 1.5) / 2
                    v = cover(line_dist(op[1], x, y) * s - half)
                else:
                    v = cover(area_dist(op[1], x, y) * s)
                c = c * (1.0 - v) if op[0] in ('c', 'cs') else max(c, v)
            out.append(int(round(c * 255.0)))
    return bytes(out)


def mask_stream(width, height, coverage):
    return b'MASK' + struct.pack('<4i', width, height, 0, 0) + coverage


# --- Raster canvas for cursors and skin images ------------------------------------


class Canvas:
    """Straight-alpha RGBA floats; shapes blend over with their coverage."""

    def __init__(self, width, height):
        self.w, self.h = width, height
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def paint(self, coverage_at, colour_at):
        for y in range(self.h):
            for x in range(self.w):
                c = coverage_at(x + 0.5, y + 0.5)
                if c <= 0.0:
                    continue
                r, g, b, a = colour_at(x + 0.5, y + 0.5)
                a *= c
                d = self.px[y * self.w + x]
                out = a + d[3] * (1.0 - a)
                if out <= 0.0:
                    continue
                for i, v in enumerate((r, g, b)):
                    d[i] = (v * a + d[i] * d[3] * (1.0 - a)) / out
                d[3] = out

    def fill(self, shape, colour, grow=0.0):
        col = colour if callable(colour) else (lambda x, y: colour)
        self.paint(lambda x, y: cover(area_dist(shape, x, y) - grow), col)

    def stroke(self, shape, width, colour):
        col = colour if callable(colour) else (lambda x, y: colour)
        self.paint(lambda x, y: cover(line_dist(shape, x, y) - width / 2), col)

    def rgba(self):
        out = bytearray()
        for r, g, b, a in self.px:
            a8 = int(round(a * 255.0))
            if a8 == 0:
                out += bytes(4)
            else:
                out += bytes(int(round(max(0.0, min(1.0, v)) * 255.0)) for v in (r, g, b)) + bytes((a8,))
        return bytes(out)


def tga(width, height, rgba):
    header = struct.pack('<BBBHHBHHHHBB', 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x28)
    body = bytearray(len(rgba))
    body[0::4], body[1::4], body[2::4], body[3::4] = rgba[2::4], rgba[1::4], rgba[0::4], rgba[3::4]
    return header + bytes(body)


def tga_pixels(data):
    """RGBA bytes of a TGA written by tga()."""
    width, height = struct.unpack_from('<HH', data, 12)
    body = data[18:18 + width * height * 4]
    out = bytearray(len(body))
    out[0::4], out[1::4], out[2::4], out[3::4] = body[2::4], body[1::4], body[0::4], body[3::4]
    return width, height, bytes(out)


def rgb(hex_text, alpha=1.0):
    v = int(hex_text, 16)
    return ((v >> 16) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0, alpha)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def vgrad(top, bottom, y0, y1):
    return lambda x, y: mix(top, bottom, max(0.0, min(1.0, (y - y0) / max(1e-9, y1 - y0))))


# --- Cursors ----------------------------------------------------------------------------
# 64 x 64 image pixels (shown at half size); dark shapes with a light outline.

CURSOR_SIZE = 64
INK = rgb('101418')
EDGE = rgb('F4F6F8')


def arrow_points(tx, ty, scale=1.0):
    pts = [(0, 0), (0, 34), (8.5, 26.5), (14.5, 40), (21, 37), (15, 24), (26, 23.5)]
    return [(tx + x * scale, ty + y * scale) for x, y in pts]


def double_arrow(cx, cy, angle, length, width=5.0, headsize=10.0):
    a = math.radians(angle)
    ux, uy = math.cos(a), -math.sin(a)
    vx, vy = -uy, ux
    h = length / 2
    pts = []
    for sgn in (1, -1):
        tip = (cx + sgn * ux * h, cy + sgn * uy * h)
        base = (tip[0] - sgn * ux * headsize, tip[1] - sgn * uy * headsize)
        pts += [(base[0] - sgn * vx * width / 2, base[1] - sgn * vy * width / 2),
                (base[0] - sgn * vx * headsize * 0.8, base[1] - sgn * vy * headsize * 0.8),
                tip,
                (base[0] + sgn * vx * headsize * 0.8, base[1] + sgn * vy * headsize * 0.8),
                (base[0] + sgn * vx * width / 2, base[1] + sgn * vy * width / 2)]
    return poly(*pts)


def cursor_shapes(name):
    """(area shape, hollow) of one cursor."""
    if name == 'arrow':
        return poly(*arrow_points(3, 3)), False
    if name == 'wait':
        top, bottom = 3, 41
        return ('union', [box(3, top, 25, top + 4, 1.5), box(3, bottom - 4, 25, bottom, 1.5),
                          poly((5, top + 3), (23, top + 3), (16, 22), (23, bottom - 3), (5, bottom - 3), (12, 22))]), False
    if name == 'cross':
        return ('union', [box(23.5, 6, 26.5, 38, 0.5), box(9, 20.5, 41, 23.5, 0.5)]), False
    if name == 'ibeam':
        return ('union', [box(11.5, 5, 14.5, 33, 0.5), box(6, 3, 20, 6, 1), box(6, 32, 20, 35, 1)]), False
    if name == 'link':
        return ('union', [box(16, 3, 22.5, 28, 3.2), box(22, 15, 28, 30, 3), box(27.5, 17, 33.5, 31, 3),
                          box(33, 19, 39, 33, 3), box(16, 24, 39, 44, 7), poly((17, 34), (8, 24), (12, 21), (18, 27))]), False
    if name == 'pen':
        return poly((8, 2), (13, 6), (36, 29), (31, 34), (8, 11), (8, 2)), False
    if name == 'eraser':
        return poly((9, 6), (19, 6), (40, 27), (40, 37), (30, 37), (9, 16)), False
    if name == 'selection':
        return poly(*arrow_points(10, 2, 0.8)), False
    if name == 'move':
        return ('union', [double_arrow(35, 33, 0, 40), double_arrow(35, 33, 90, 40)]), False
    if name == 'size':
        return double_arrow(30, 18, 45, 40), False
    if name == 'arrowud':
        return double_arrow(30, 23, 90, 40), False
    if name == 'arrowlr':
        return double_arrow(36, 16, 0, 40), False
    if name == 'hollow':
        return poly(*arrow_points(10, 2, 0.8)), True
    if name == 'dragdrop':
        return ('union', [poly(*arrow_points(3, 3, 0.85)), box(22, 32, 42, 48, 2)]), False
    raise ValueError(name)


# Name, hot spot (image pixels), picture; in cursor number order.
CURSORS = [
    ('arrow', (1, 1), 'arrow'), ('wait', (14, 22), 'wait'), ('cross', (25, 22), 'cross'),
    ('ibeam', (13, 19), 'ibeam'), ('link', (19, 1), 'link'), ('no', (25, 18), 'no'), ('pen', (8, 0), 'pen'),
    ('eraser', (14, 5), 'eraser'), ('selection', (10, 0), 'selection'), ('move', (35, 33), 'move'),
    ('size', (30, 18), 'size'), ('arrowud', (30, 23), 'arrowud'), ('arrowlr', (36, 16), 'arrowlr'),
    ('hollow', (10, 0), 'hollow'), ('dragdrop', (1, 1), 'dragdrop'), ('dragdrop', (1, 1), 'dragdrop'),
]
CURSOR_PICTURES = ['arrow', 'wait', 'cross', 'ibeam', 'link', 'no', 'pen', 'eraser', 'selection', 'move', 'size',
                   'arrowud', 'arrowlr', 'hollow', 'dragdrop']


def cursor_rgba(picture):
    c = Canvas(CURSOR_SIZE, CURSOR_SIZE)
    if picture == 'no':
        c.stroke(ring(25, 18, 13), 9.0, EDGE)
        c.stroke(line((16, 27), (34, 9)), 9.0, EDGE)
        c.stroke(ring(25, 18, 13), 5.0, rgb('C8201E'))
        c.stroke(line((16, 27), (34, 9)), 5.0, rgb('C8201E'))
        return c.rgba()
    shape, hollow = cursor_shapes(picture)
    if hollow:
        # The rim only: the inside stays transparent.
        c.stroke(('loop', shape[1]), 6.0, EDGE)
        c.stroke(('loop', shape[1]), 2.2, INK)
        return c.rgba()
    c.fill(shape, EDGE, 2.0)
    c.fill(shape, INK)
    if picture == 'selection':
        for i in range(4):
            c.stroke(line((30 + i * 7, 40), (33 + i * 7, 40)), 2.4, INK)
            c.stroke(line((30 + i * 7, 60), (33 + i * 7, 60)), 2.4, INK)
    return c.rgba()


# --- Skin images ------------------------------------------------------------------------


class Palette:
    def __init__(self, face, face_low, line_, accent, track, body, display):
        self.face, self.face_low, self.line, self.accent = rgb(face), rgb(face_low), rgb(line_), rgb(accent)
        self.track, self.body, self.display = rgb(track), rgb(body), rgb(display)


DEFAULT_PALETTE = Palette('5E6A72', '3A4248', '22282C', '2FB3AE', '2A3034', '4C565D', '1C2226')
NEON_PALETTE = Palette('33264A', '1E1630', '0C0814', 'FF3FD2', '1A1228', '2C2042', '120C1C')
ARC_FRAMES = 5


def rounded_button(p, w, h, top, bottom, pressed=False):
    c = Canvas(w, h)
    c.fill(box(0, 0, w, h, 8), p.line)
    grad = vgrad(bottom, top, 2, h - 2) if pressed else vgrad(top, bottom, 2, h - 2)
    c.fill(box(2, 2, w - 2, h - 2, 6.5), grad)
    c.fill(box(4, 3, w - 4, 4.2, 1), (1.0, 1.0, 1.0, 0.10 if not pressed else 0.0))
    return c


def check_box(p, kind, round_):
    n = 32
    c = Canvas(n, n)
    outer = disc(16, 16, 14) if round_ else box(2, 2, 30, 30, 6)
    inner = disc(16, 16, 12) if round_ else box(4, 4, 28, 28, 4.5)
    c.fill(outer, p.line)
    c.fill(inner, vgrad(p.accent, mix(p.accent, p.line, 0.35), 4, 28) if kind == 'on' else vgrad(p.track, p.body, 4, 28))
    white = (1.0, 1.0, 1.0, 1.0)
    if kind == 'on':
        if round_:
            c.fill(disc(16, 16, 5.5), white)
        else:
            c.stroke(line((9, 16.5), (14, 21.5), (23, 11)), 4.0, white)
    elif kind == 'grayed':
        c.fill(box(9, 14, 23, 18, 1.5) if not round_ else disc(16, 16, 4.5), mix(white, p.body, 0.45))
    return c


def bar(p, w, h, colour_top, colour_bottom, radius):
    c = Canvas(w, h)
    c.fill(box(0, 0, w, h, radius), p.line)
    c.fill(box(1.5, 1.5, w - 1.5, h - 1.5, radius - 1.5), vgrad(colour_top, colour_bottom, 1.5, h - 1.5))
    return c


def knob_background(p, n, display):
    c = Canvas(n, n)
    r = n / 2
    ring_r, ring_w = r - 4.5, 5.0
    c.stroke(arc(r, r, ring_r, -45, 225), ring_w, p.track if not display else p.display)
    face_r = r - 12
    c.fill(disc(r, r, face_r + 1.5), p.line)
    lit = mix(p.face, (1.0, 1.0, 1.0, 1.0), 0.18)
    c.fill(disc(r, r, face_r), lambda x, y: mix(lit, p.face_low, max(0.0, min(1.0, (y - (r - face_r)) / (2 * face_r)))))
    return c


def knob_arc_strip(p, n):
    """ARC_FRAMES square frames stacked vertically; later frames glow brighter."""
    c = Canvas(n, n * ARC_FRAMES)
    r = n / 2
    for f in range(ARC_FRAMES):
        t = f / (ARC_FRAMES - 1)
        colour = mix(mix(p.accent, p.track, 0.35), mix(p.accent, (1.0, 1.0, 1.0, 1.0), 0.25), t)
        shape = arc(r, r + f * n, r - 4.5, -45, 225)
        c.stroke(shape, 5.0, colour)
    return c


def grip(p, w, h, vertical):
    c = Canvas(w, h)
    c.fill(box(0, 0, w, h, 0), mix(p.line, p.face_low, 0.5))
    for i in (-1, 0, 1):
        cx, cy = (w / 2, h / 2 + i * 6) if vertical else (w / 2 + i * 6, h / 2)
        c.fill(disc(cx, cy, 1.8), mix(p.face, (1.0, 1.0, 1.0, 1.0), 0.3))
    return c


def dialog_bitmap(glyph):
    c = Canvas(32, 32)
    colours = {'yes': '2E9E5B', 'no': 'C8342E', 'notice': '2F76C0', 'question': '2F76C0', 'exclamation': 'E0A21C'}
    white = (1.0, 1.0, 1.0, 1.0)
    if glyph == 'exclamation':
        c.fill(('union', [poly((16, 2.5), (30, 28), (2, 28))]), rgb(colours[glyph]), 1.0)
        c.stroke(line((16, 11), (16, 19)), 3.4, INK)
        c.fill(disc(16, 23.5, 2.0), INK)
        return c
    c.fill(disc(16, 16, 14.5), rgb(colours[glyph]))
    if glyph == 'yes':
        c.stroke(line((9, 16.5), (14, 21.5), (23, 11)), 3.6, white)
    elif glyph == 'no':
        c.stroke(line((10.5, 10.5), (21.5, 21.5)), 3.6, white)
        c.stroke(line((21.5, 10.5), (10.5, 21.5)), 3.6, white)
    elif glyph == 'notice':
        c.fill(disc(16, 9.5, 2.2), white)
        c.stroke(line((16, 14), (16, 24)), 3.6, white)
    else:
        c.stroke(arc(16, 12.5, 4.8, -60, 180), 3.4, white)
        c.stroke(line((18.4, 16.6), (16, 19), (16, 20)), 3.4, white)
        c.fill(disc(16, 24.5, 2.0), white)
    return c


def check_mark_mask(kind):
    n = 13
    ops = {'off': [S(box(1.5, 1.5, 11.5, 11.5, 2), 1.2)],
           'on': [S(box(1.5, 1.5, 11.5, 11.5, 2), 1.2), S(line((3.8, 6.8), (5.8, 8.8), (9.4, 4.4)), 1.7)],
           'grayed': [S(box(1.5, 1.5, 11.5, 11.5, 2), 1.2), F(box(4, 5.7, 9, 7.3, 0.4))]}[kind]
    out = bytearray()
    for py in range(n):
        for px in range(n):
            x, y, c = px + 0.5, py + 0.5, 0.0
            for op in ops:
                v = cover(line_dist(op[1], x, y) - op[2] / 2) if op[0] == 's' else cover(area_dist(op[1], x, y))
                c = max(c, v)
            out.append(int(round(c * 255.0)))
    return mask_stream(n, n, bytes(out))


def rotate_right(canvas):
    out = Canvas(canvas.h, canvas.w)
    for y in range(canvas.h):
        for x in range(canvas.w):
            out.px[x * out.w + (canvas.h - 1 - y)] = list(canvas.px[y * canvas.w + x])
    return out


# Resource id -> (kind, drawing). Kinds: 'tga' or 'mask'. In list order.
IMAGE_IDS = [
    "bitmapyes", "bitmapno", "bitmapnotice", "bitmapquestion", "bitmapexclamation", "controlcheckboxoff",
    "controlcheckboxon", "controlcheckboxgrayed", "buttonimagenormal", "buttonimageclicked", "checkboxonnormal",
    "checkboxoffnormal", "checkboxgrayednormal", "radiobuttononnormal", "radiobuttonoffnormal",
    "radiobuttongrayednormal", "trackerimagenormal", "trackerselectornormal", "trackerpointernormal",
    "vtrackerimagenormal", "vtrackerselectornormal", "vtrackerpointernormal", "progressbarimagenormal",
    "progressbarselectornormal", "knobimagearcnormal", "knobimagebackgroundnormal", "knobindisplayimagearcnormal",
    "knobindisplayimagebackgroundnormal", "rotatorimagearcnormal", "rotatorimagebackgroundnormal",
    "rotatorindisplayimagearcnormal", "rotatorindisplayimagebackgroundnormal", "splittervimagenormal",
    "splitterhimagenormal", "knobpointernormal", "rotatorpointernormal"]

KNOB_SIDE = {'knob': 72, 'knobindisplay': 64, 'rotator': 96, 'rotatorindisplay': 88}
TRACKER = (48, 14)  # groove length and thickness, image pixels
POINTER = 26


def draw_image(p, image_id):
    """(kind, bytes) of one image: a TGA file or a "MASK" stream."""
    if image_id.startswith('bitmap'):
        return 'tga', dialog_bitmap(image_id[6:])
    if image_id.startswith('controlcheckbox'):
        return 'mask', check_mark_mask(image_id[15:])
    if image_id == 'buttonimagenormal':
        return 'tga', rounded_button(p, 40, 40, mix(p.face, (1, 1, 1, 1), 0.12), p.face_low)
    if image_id == 'buttonimageclicked':
        return 'tga', rounded_button(p, 40, 40, mix(p.face, (1, 1, 1, 1), 0.12), p.face_low, True)
    for prefix, round_ in (('checkbox', False), ('radiobutton', True)):
        if image_id.startswith(prefix):
            return 'tga', check_box(p, image_id[len(prefix):-6], round_)
    length, thick = TRACKER
    if image_id == 'trackerimagenormal':
        return 'tga', bar(p, length, thick, p.track, mix(p.track, p.line, 0.5), 7)
    if image_id == 'trackerselectornormal':
        return 'tga', bar(p, length, thick, mix(p.accent, (1, 1, 1, 1), 0.15), mix(p.accent, p.line, 0.3), 7)
    if image_id in ('trackerpointernormal', 'vtrackerpointernormal'):
        c = Canvas(POINTER, POINTER)
        c.fill(disc(13, 13, 12), p.line)
        c.fill(disc(13, 13, 10.5), vgrad(mix(p.face, (1, 1, 1, 1), 0.35), p.face, 3, 23))
        return 'tga', c
    if image_id == 'vtrackerimagenormal':
        return 'tga', rotate_right(draw_image(p, 'trackerimagenormal')[1])
    if image_id == 'vtrackerselectornormal':
        return 'tga', rotate_right(draw_image(p, 'trackerselectornormal')[1])
    if image_id == 'progressbarimagenormal':
        return 'tga', bar(p, length, 18, p.track, mix(p.track, p.line, 0.5), 5)
    if image_id == 'progressbarselectornormal':
        return 'tga', bar(p, length, 18, mix(p.accent, (1, 1, 1, 1), 0.2), mix(p.accent, p.line, 0.25), 5)
    for kind in ('rotatorindisplay', 'knobindisplay', 'rotator', 'knob'):
        if image_id == kind + 'imagearcnormal':
            return 'tga', knob_arc_strip(p, KNOB_SIDE[kind])
        if image_id == kind + 'imagebackgroundnormal':
            return 'tga', knob_background(p, KNOB_SIDE[kind], 'display' in kind)
    if image_id in ('knobpointernormal', 'rotatorpointernormal'):
        n = 4 if image_id.startswith('knob') else 5
        c = Canvas(n, n)
        c.fill(disc(n / 2, n / 2, n / 2), (1.0, 1.0, 1.0, 1.0))
        return 'tga', c
    if image_id == 'splittervimagenormal':
        return 'tga', grip(p, 12, 40, True)
    if image_id == 'splitterhimagenormal':
        return 'tga', grip(p, 40, 12, False)
    raise ValueError(image_id)


def image_bytes(p, image_id):
    kind, drawn = draw_image(p, image_id)
    if kind == 'mask':
        return drawn
    return tga(drawn.w, drawn.h, drawn.rgba())


# --- The style document -------------------------------------------------------------------

STATES = ('normal', 'focused', 'hl', 'focusedhl', 'clicked', 'clickedhl', 'disabled')


class Style:
    def __init__(self, name, main_colors, palette, colors):
        self.name, self.main_colors, self.palette, self.colors = name, main_colors, palette, colors


DEFAULT_STYLE = Style('Vandrell', ("617C8AFF", "171717FF", "FFFFFFFF", "007F7DFF", "7F000000"), DEFAULT_PALETTE,
                      {'fill': '2B3136', 'fill_hl': '343B41', 'fill_dn': '23282C', 'line': '161A1D', 'panel': '30373C',
                       'window': '262C30', 'caption': '3B444A', 'edit': '1E2326', 'select': '2FB3AE', 'text': 'E6EBEE'})
NEON_STYLE = Style('Neon', ("4A2A80FF", "0C0814FF", "FFFFFFFF", "D22FB4FF", "7F000000"), NEON_PALETTE,
                   {'fill': '1E1630', 'fill_hl': '2A1F44', 'fill_dn': '160F24', 'line': '0C0814', 'panel': '221938',
                    'window': '150F22', 'caption': '33245A', 'edit': '100A1A', 'select': 'FF3FD2', 'text': 'F4E8FF'})

ROOT_ATTRIBUTES = [("AutoColorInvertLimit", "170"), ("AutoColorInvertPhysical", "0"), ("BarMeterAlpha", "160"),
                   ("BarMeterColorize", "255"), ("NoColor2ForTextAndShapes", "0"), ("SelectorGradient", "0"),
                   ("ValueButtonAlpha", "100"), ("ValueButtonColorize", "255")]
FONTS = [("normal", 11), ("bold", 12), ("italic", 11), ("small", 9), ("large1", 16), ("large2", 19),
         ("large3", 21), ("large4", 58)]


def attrs(pairs):
    return ''.join(' %s="%s"' % kv for kv in pairs)


class Doc:
    def __init__(self):
        self.lines = []
        self.depth = 0

    def leaf(self, name, pairs=()):
        self.lines.append('  ' * self.depth + '<%s%s/>' % (name, attrs(pairs)))

    def open(self, name, pairs=()):
        self.lines.append('  ' * self.depth + '<%s%s>' % (name, attrs(pairs)))
        self.depth += 1

    def close(self, name):
        self.depth -= 1
        self.lines.append('  ' * self.depth + '</%s>' % name)


def shade(hex_text, amount):
    v = int(hex_text, 16)
    ch = [(v >> 16) & 255, (v >> 8) & 255, v & 255]
    ch = [max(0, min(255, c + amount)) for c in ch]
    return '%02X%02X%02X' % tuple(ch)


# Pulls towards the main colours, so that colour schemes recolour the skin:
# bodies towards main colour 0 with outlines towards 1, value parts towards 3
# (keeping white marks white).
BODY = [('changecolortomain0', '64'), ('changerectcolortomain1', '128')]
FACE = [('changecolortomain0', '96')]
ACCENT = [('changecolortomain3', '255'), ('changerectcolortomain3', '255'), ('colorizewithsaturation', '0')]


def painter(doc, name, pairs=(), state=None, images=None):
    """One control painter: the element with its seven state painters.
    state(s) gives each state's attributes; images(s) its image ids (with
    their own attributes)."""
    doc.open(name, pairs)
    for s in STATES:
        spairs = state(s) if state else ()
        imgs = images(s) if images else []
        if imgs:
            doc.open(s, spairs)
            for image_id, ipairs in imgs:
                doc.leaf('image', [('id', image_id)] + list(ipairs))
            doc.close(s)
        else:
            doc.leaf(s, spairs)
    doc.close(name)


def box_states(fill, line_, hl=10, clicked=-8, alpha='FF'):
    def state(s):
        f = fill
        if 'hl' in s:
            f = shade(f, hl)
        if 'clicked' in s:
            f = shade(f, clicked)
        r = line_
        if 'focused' in s:
            r = shade(line_, 40)
        return [('color', f + alpha), ('rectanglecolor', r + 'FF')]
    return state


# Brightness steps of one image per state, so that every state has a look of
# its own: highlighted lighter, focused a little lighter, clicked darker
# (unless a clicked image of its own shows it).
IMAGE_STATE_BRIGHTNESS = {'hl': 0.06, 'focused': 0.03, 'focusedhl': 0.09, 'clicked': -0.06, 'clickedhl': -0.03}
# A button's face carries its text (E6EBEE): lit by the steps above, the
# highlighted face read at 3.9:1. The unpushed states sit lower and closer,
# so that the lightest, focused and highlighted, keeps 4.5:1.
BUTTON_STATE_BRIGHTNESS = {'normal': -0.04, 'focused': -0.02, 'hl': 0.0, 'focusedhl': 0.01, 'clicked': -0.06,
                           'clickedhl': -0.03}


def one_image(normal_id, clicked_id=None, ipairs=(('Oversampling', '2'),), steps=IMAGE_STATE_BRIGHTNESS):
    def images(s):
        own_clicked = clicked_id and 'clicked' in s
        image_id = clicked_id if own_clicked else normal_id
        step = 0.0 if own_clicked and s == 'clicked' else steps.get(s, 0.0)
        extra = [('changebrightness', '%g' % step)] if step else []
        return [(image_id, list(ipairs) + extra)]
    return images


def style_document(style):
    col = style.colors
    doc = Doc()
    root = list(ROOT_ATTRIBUTES[:]) + [('MainColor%d' % i, c) for i, c in enumerate(style.main_colors)]
    root += [("invertbitmaps", "0"), ("oversamplingbitmap", "1"), ("oversamplingcontrolcheckbox", "1")]
    doc.open('zstyle', root)
    doc.open('resources')
    doc.close('resources')  # filled in by style_library()
    doc.leaf('colors', [('red', 'FF968CFF'), ('green', '3CC86EFF'), ('blue', '3C96E6FF'), ('disabledalpha', '0.1'),
                        ('focusedalpha', '1'), ('highlightedalpha', '1'), ('clickedalpha', '1')])
    doc.open('contentrendering')
    doc.leaf('button', [('textshadowalpha', '60')])
    doc.close('contentrendering')
    doc.open('fonts')
    for name, height in FONTS:
        doc.open(name, [('height', str(height))])
        doc.leaf('face', [('name', 'Roboto'), ('bold', '1' if name == 'bold' else '0'),
                          ('italic', '1' if name == 'italic' else '0')])
        doc.close(name)
    doc.close('fonts')

    def kind(name, fill, border, captions):
        doc.open(name)
        # Pressed bodies darken a little, so that a held press shows.
        painter(doc, 'image', BODY + [('borderx', str(border)), ('bordery', str(border)), ('gradient', '8'),
                               ('cornersize', '3' if name != 'window' else '0'), ('Disabledalpha', '160')],
                box_states(fill, col['line'], 4, -4))
        for cap, height, font, edge in captions:
            painter(doc, cap, BODY + [('captionheight', str(height)), ('captionfont', font), ('contentleftborder', '6'),
                               ('contentrightborder', '6'), ('contenttopborder', str(edge)),
                               ('contentbottomborder', str(edge)),
                               ('cornertype', 'Round top line'), ('cornersize', '3'), ('gradient', '12')],
                    box_states(col['caption'], col['line'], 6, -4))
        doc.close(name)

    # The bar inside a caption holds caption buttons with text: 18 pixels at
    # least, or their text is cut off (the small caption keeps thin edges).
    captions = [('smallcaption', 20, 'small', 1), ('normalcaption', 22, 'bold', 2), ('largecaption', 30, 'large1', 2)]
    kind('window', col['window'], 4, captions)
    kind('panel', col['panel'], 3, captions)
    kind('control', col['panel'], 3, captions)
    kind('display', col['edit'], 3, captions)
    kind('editor', col['edit'], 3, captions)
    kind('edit', col['edit'], 3, captions)
    painter(doc, 'value', BODY + [('borderx', '4'), ('bordery', '2'), ('cornersize', '3'), ('Disabledalpha', '160')],
            box_states(col['edit'], col['line']))
    painter(doc, 'selector', BODY + [('borderx', '6'), ('bordery', '2'), ('cornersize', '3'), ('Disabledalpha', '160')],
            box_states(col['fill'], col['line']))
    doc.open('menu')
    painter(doc, 'image', BODY + [('borderx', '3'), ('bordery', '3'), ('cornersize', '2'), ('gradient', '0')],
            box_states(col['window'], col['line'], 0, 0))
    for cap, height, font, _ in captions:
        painter(doc, cap, BODY + [('captionheight', str(height)), ('captionfont', font)], box_states(col['caption'], col['line']))
    painter(doc, 'selector', ACCENT + [('cornersize', '2'), ('gradient', '0')], box_states(col['select'], col['select'], 12, -12, '60'))
    painter(doc, 'selecteditem', ACCENT + [('cornersize', '2'), ('gradient', '0')], box_states(col['select'], col['select'], 12, -12, 'A0'))
    doc.close('menu')

    button_pairs = FACE + [('hcorner', '12'), ('vcorner', '12'), ('borderx', '8'), ('bordery', '4'), ('Disabledalpha', '110')]
    for name in ('button', 'captionbutton'):
        doc.open(name, [('contentmovex', '0'), ('contentmovey', '1')])
        painter(doc, 'image', button_pairs, None,
                one_image('buttonimagenormal', 'buttonimageclicked', steps=BUTTON_STATE_BRIGHTNESS))
        doc.close(name)
    for name in ('radiobutton', 'checkbox'):
        doc.open(name, [('contentspace', '4')])
        painter(doc, 'image', [('borderx', '2'), ('bordery', '2'), ('Disabledalpha', '110')])
        for mark in ('on', 'off', 'grayed'):
            # The box is 16 units square (32 image pixels at oversampling 2).
            painter(doc, mark, (ACCENT if mark == 'on' else FACE) + [('width', '16'), ('height', '16'), ('Disabledalpha', '110')],
                    None, one_image('%s%snormal' % (name, mark)))
        doc.close(name)

    length, thick = TRACKER
    groove = [('hcorner', str(thick // 2)), ('vcorner', '0'), ('Disabledalpha', '110')]
    for name, vertical in (('tracker', False), ('vtracker', True)):
        # A vertical track wider than the handle (laid out to its value text's
        # width) keeps the handle's size rather than growing it over the text.
        doc.open(name, [('enablepointer', '1'), ('bordersize', '4'), ('valuebordersize', '2'), ('enablevaluebutton', '1')] +
                 ([('resizepointerx', '0')] if vertical else []))
        g = [('hcorner', '0'), ('vcorner', str(thick // 2)), ('Disabledalpha', '110')] if vertical else groove
        painter(doc, 'image', FACE + g, None, one_image(name + 'imagenormal'))
        painter(doc, 'selector', ACCENT + g, None, one_image(name + 'selectornormal'))
        painter(doc, 'pointer', FACE + [('Disabledalpha', '110')], None, one_image(name + 'pointernormal'))
        # The value text gets a box of its own beside (below) the track, out
        # of the handle's way.
        painter(doc, 'valuebutton', BODY + [('width', '60'), ('height', '16'), ('cornersize', '3'), ('borderx', '4'),
                                            ('bordery', '1')], box_states(col['edit'], col['line']))
        doc.close(name)
    doc.open('progressbar', [('bordersize', '2')])
    bar_pairs = [('hcorner', '6'), ('vcorner', '6'), ('Disabledalpha', '110')]
    painter(doc, 'image', FACE + bar_pairs, None, one_image('progressbarimagenormal'))
    painter(doc, 'selector', ACCENT + bar_pairs, None, one_image('progressbarselectornormal'))
    doc.close('progressbar')

    def knob(name, images_of, enabled):
        pairs = [('hasarc', '1'), ('enablepointer', '1')]
        if name in ('knob', 'knobindisplay', 'rotator', 'rotatorincontrol', 'rotatorindisplay'):
            # The box sits on the value line, a quarter of the image below the
            # centre, leaving the upper half to the name.
            pairs += [('enablevaluebutton', '1'), ('selectorratio', '0.4448742747'),
                      ('valuebuttonoffsety', str(KNOB_SIDE[images_of] // 8))]
        if enabled:
            pairs = [('enabled', '1')] + pairs
        doc.open(name, pairs)
        painter(doc, 'image', FACE + [('Disabledalpha', '110')], None, one_image(images_of + 'imagebackgroundnormal'))
        painter(doc, 'imagearc', ACCENT + [('Disabledalpha', '110')], None, one_image(images_of + 'imagearcnormal'))
        dot = 4 if name.startswith('knob') else 5
        # The image gives the pointer its size; the rectangle its colour.
        painter(doc, 'selector', [('width', str(dot)), ('height', str(dot)), ('cornersize', str(dot // 2)), ('gradient', '0')],
                lambda s: [('color', ('FFFFFF' if s != 'disabled' else '9AA0A4') + 'FF')],
                lambda s: [(('knob' if name.startswith('knob') else 'rotator') + 'pointernormal', [])])
        painter(doc, 'valuebutton', BODY + [('height', '16'), ('cornersize', '3'), ('borderx', '4'), ('bordery', '2')],
                box_states(col['edit'], col['line']))
        doc.close(name)

    knob('knob', 'knob', False)
    knob('knobincontrol', 'knob', False)
    knob('knobindisplay', 'knobindisplay', False)
    knob('knobineditor', 'knob', False)
    knob('rotator', 'rotator', False)
    knob('rotatorincontrol', 'rotator', False)
    knob('rotatorindisplay', 'rotatorindisplay', True)
    knob('rotatorineditor', 'rotator', False)

    for name in ('hscrollbar', 'vscrollbar'):
        doc.open(name, [('arrowsize', '0'), ('scrollbarsize', '12'), ('minlocatorsize', '16')])
        painter(doc, 'image', BODY + [('cornersize', '4'), ('gradient', '0'), ('Disabledalpha', '160')],
                lambda s: [('color', col['edit'] + 'FF')])
        painter(doc, 'locator', FACE + [('cornersize', '4'), ('gradient', '0'), ('rectangleborderx', '2'), ('rectanglebordery', '2'),
                                       ('Disabledalpha', '110')],
                box_states(shade(col['caption'], 20), shade(col['caption'], 20), 20, 30))
        doc.close(name)
    for name in ('tabset', 'menubar'):
        doc.open(name)
        painter(doc, 'image', BODY + [('borderx', '2'), ('bordery', '2'), ('gradient', '0'), ('Disabledalpha', '160')],
                box_states(col['window'], col['line'], 4, -4))
        painter(doc, 'item', BODY + [('cornersize', '3'), ('cornertype', 'Round top line')], box_states(col['fill'], col['line']))
        painter(doc, 'selecteditem', ACCENT + [('cornersize', '3'), ('cornertype', 'Round top line')],
                box_states(col['caption'], col['select']))
        doc.close(name)
    doc.leaf('controlcheckbox', [('iconon', 'controlcheckboxon'), ('iconoff', 'controlcheckboxoff'),
                                 ('icongrayed', 'controlcheckboxgrayed'), ('alpha', '255')])
    doc.open('listcontrol')
    painter(doc, 'selector', ACCENT + [('gradient', '0')], box_states(col['select'], col['select'], 12, -12, '50'))
    painter(doc, 'selecteditem', ACCENT + [('gradient', '0')], box_states(col['select'], col['select'], 12, -12, '90'))
    doc.close('listcontrol')
    doc.leaf('treecontrol', [('invertlinecolor', '0'), ('parentcrossoffset', '3')])
    doc.open('splitter')
    painter(doc, 'vimage', FACE + [('vcorner', '6'), ('Disabledalpha', '110')], None, one_image('splittervimagenormal'))
    painter(doc, 'himage', FACE + [('hcorner', '6'), ('Disabledalpha', '110')], None, one_image('splitterhimagenormal'))
    doc.close('splitter')
    doc.close('zstyle')
    return doc.lines


def style_library(style=DEFAULT_STYLE):
    """The style library bytes and the images in list order (id, bytes)."""
    images = [(image_id, image_bytes(style.palette, image_id)) for image_id in IMAGE_IDS]
    packed = [zlib.compress(data, 9) for _, data in images]
    lines = style_document(style)
    entries, offset = [], 0
    for (image_id, _), data in zip(images, packed):
        entries.append('    <resource%s%s/>' % (image_id, attrs([('id', image_id), ('compressed', '1'),
                                                                ('offset', str(offset)), ('size', str(len(data)))])))
        offset += len(data)
    at = lines.index('  </resources>')
    lines[at:at] = entries
    text = '<?xml version="1.0" encoding="UTF-8"?>\n' + '\n'.join(lines) + '\n'
    definition = zlib.compress(text.encode(), 9)
    blob = b''.join(packed)
    return struct.pack('<iii', 0, len(definition), len(blob)) + definition + blob, images


# --- Output -----------------------------------------------------------------------------------


def c_bytes(data):
    out = []
    for i in range(0, len(data), 24):
        out.append(','.join(str(b) for b in data[i:i + 24]) + ',')
    return out


def art_include():
    lines = ['// Generated by tools/gen_style.py; do not edit.',
             '// Standard icons (zlib-packed "MASK" streams, 26 and 13 pixels) and',
             '// standard cursors (zlib-packed 64 x 64 TGA), in enumerator order.',
             '// clang-format off']
    total = 0
    for size in ICON_SIZES:
        for i, name in enumerate(ICON_NAMES):
            data = zlib.compress(mask_stream(size, size, icon_coverage(name, size)), 9)
            total += len(data)
            lines.append('static const uint8 icon%d_%d[%d] = {  // %s' % (size, i, len(data), name))
            lines += c_bytes(data)
            lines.append('};')
    for name in CURSOR_PICTURES:
        data = zlib.compress(tga(CURSOR_SIZE, CURSOR_SIZE, cursor_rgba(name)), 9)
        total += len(data)
        lines.append('static const uint8 cursor%s[%d] = {' % (name, len(data)))
        lines += c_bytes(data)
        lines.append('};')
    for size in ICON_SIZES:
        lines.append('static const ZStyleArt::Entry icons%d[%d] = {' % (size, len(ICON_NAMES)))
        lines += ['  {int32(sizeof icon%d_%d), icon%d_%d},' % (size, i, size, i) for i in range(len(ICON_NAMES))]
        lines.append('};')
    lines.append('static const ZStyleArt::CursorEntry cursors[%d] = {' % len(CURSORS))
    for _, (hx, hy), picture in CURSORS:
        lines.append('  {%d, %d, int32(sizeof cursor%s), cursor%s},' % (hx, hy, picture, picture))
    lines.append('};')
    lines.append('// clang-format on')
    return '\n'.join(lines) + '\n', total


def main():
    text, packed = art_include()
    target = ROOT / 'src/gui/style/ZStyleArt.inc'
    target.write_text(text)
    print('%s: %d bytes of packed art' % (target, packed))
    neon, _ = style_library(NEON_STYLE)
    target = ROOT / 'tests/data/styles/Neon.zstyle'
    target.parent.mkdir(parents=True, exist_ok=True)
    target.write_bytes(neon)
    print('%s: %d bytes' % (target, len(neon)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
