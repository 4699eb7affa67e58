#!/usr/bin/env python3
"""Checks the product editor's face in the committed pictures of it (which
the editor picture tests keep equal to what the hosts show):

- every control of the product's definition has a label of the artwork's
  manifest (src/product/images/labels.json) within 40 definition pixels;
- every control a click reaches (all but the "static" plates) is at least
  16 pixels high and wide at 100 % (32 definition pixels), a size a pointer
  hits;
- every label's cap height, from the font's own metrics, is at least 9
  pixels at 100 % (the editor shows the definition at half size);
- every label's colour has a contrast ratio of at least 4.5 (WCAG) with the
  median pixel around its box (3 pixels wide) in the default editor picture;
- the editor pictures are fully opaque, also scaled to a restored size and
  drawn in software;
- bypassed, the editor's mean luminance differs by at least 15 %;
- with the delay off (the default picture), no value control of the delay
  section leaves an empty box: its place shows either its value (ink with a
  contrast of at least 3 against the box, the WCAG floor for inactive
  components) or nothing (no edge in and around it against the section);
  labels drawn in those controls' images are measured where they show, in
  the picture with the delay on;
- the highlighted rows of the limiter's pop-up, the context menu and the
  preset window: the text's ink has a contrast of at least 4.5 with the bar;
- the preset window's labels (title, captions, rows, buttons) measured in
  its picture: a cap height of at least 9 pixels and ink with a contrast of
  at least 4.5 with the label's background.

Usage: product_face_check.py <source root> [<build root>]
"""
import json
import os
import struct
import sys
import xml.etree.ElementTree as ET

from png_lines import png_lines

FONT_DIRS = ["/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF", "/usr/share/fonts/truetype/dejavu"]
NEAR = 40
MIN_CAP = 9.0
# The least side of a control a click reaches, in pixels at 100 %.
MIN_HIT = 16
MIN_CONTRAST = 4.5
MIN_BYPASS_CHANGE = 0.15
RING = 3
# The delay section's value controls, which its switch disables, and the
# images those controls draw (with their labels).
DELAY_VALUES = ("4", "5", "6", "7")
DELAY_IMAGES = ("Time", "Mode", "Feedback")
MIN_DISABLED_CONTRAST = 3.0
# Below this against the section, a pixel is no edge (the background is a
# JPEG: its noise stays well under it).
MAX_FLAT_CONTRAST = 1.15
EDGE_MARGIN = 8
# Pictures of the windows the editor opens and, in each, where its
# highlighted row lies (left, top, right, bottom in pixels).
HIGHLIGHTS = [
    ("editor_host_limit-popup.png", (0, 0, 105, 20)),
    ("editor_host_context-menu.png", (0, 0, 181, 22)),
    ("editor_host_preset-window.png", (6, 52, 290, 70)),
    ("editor_host_preset-window.png", (309, 52, 594, 70)),
]
# The preset window's labels (left, top, right, bottom of a box around each,
# in pixels at 100 %): the title, the lists' captions, a row of each list
# (on and off the highlighted bar) and every button.
PRESET_WINDOW = "editor_host_preset-window.png"
PRESET_LABELS = [
    ("title", (200, 2, 340, 28)), ("Folders", (100, 32, 200, 50)), ("Presets", (400, 32, 500, 50)),
    ("Root", (8, 53, 120, 69)), ("Warm Room", (311, 53, 450, 69)), ("New folder", (125, 279, 175, 293)),
    ("Load", (320, 279, 372, 293)), ("New", (392, 279, 442, 293)), ("Replace", (458, 279, 516, 293)),
    ("Delete", (530, 279, 588, 293)), ("Close", (280, 306, 335, 326)),
]
# Ink: a pixel at this contrast or more with the label's background.
MIN_INK_CONTRAST = 2.0


def read_png(path):
    """(width, height, rows of (r, g, b, a) tuples) of an 8-bit RGB or RGBA PNG."""
    width, height, channels, lines = png_lines(path)
    rows = [[tuple(line[x * channels:x * channels + 3]) + ((line[x * channels + 3],) if channels == 4 else (255,))
             for x in range(width)] for line in lines]
    return width, height, rows


def luminance(rgb):
    def lin(v):
        v /= 255.0
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (lin(v) for v in rgb[:3])
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def font_cap_ratio(name):
    """Cap height over the em from the font's OS/2 table, or None without
    the font file or the field."""
    for d in FONT_DIRS:
        path = os.path.join(d, name)
        if os.path.exists(path):
            break
    else:
        return None
    with open(path, "rb") as f:
        data = f.read()
    count = struct.unpack(">H", data[4:6])[0]
    tables = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        tables[tag] = offset
    if b"OS/2" not in tables or b"head" not in tables:
        return None
    units = struct.unpack(">H", data[tables[b"head"] + 18:tables[b"head"] + 20])[0]
    os2 = tables[b"OS/2"]
    if struct.unpack(">H", data[os2:os2 + 2])[0] < 2:
        return None
    return struct.unpack(">h", data[os2 + 88:os2 + 90])[0] / units


def gap(a, b):
    dx = max(a[0] - b[2], b[0] - a[2], 0)
    dy = max(a[1] - b[3], b[1] - a[3], 0)
    return (dx * dx + dy * dy) ** 0.5


def mean_luminance(rows):
    total = sum(luminance(p) for row in rows for p in row)
    return total / (len(rows) * len(rows[0]))


def median_of(pixels):
    return sorted(pixels, key=luminance)[len(pixels) // 2]


def empty_boxes(rows, width, height, rects, scale):
    """Faults for the delay section's value controls that show an empty box
    in rows (the editor with the delay off)."""
    faults = []
    for target, kind, rect in rects:
        if target not in DELAY_VALUES or kind not in ("units", "menu"):
            continue
        l, t, r, b = (int(v / scale) for v in rect)
        inside = [rows[y][x] for y in range(t, min(height, b + 1)) for x in range(l, min(width, r + 1))]
        if not inside:
            continue
        median = median_of(inside)
        if max(contrast(p, median) for p in inside) >= MIN_DISABLED_CONTRAST:
            continue
        # No readable value: the place must be as plain as the section.
        around = [rows[y][x] for y in range(max(0, t - EDGE_MARGIN), min(height, b + EDGE_MARGIN + 1))
                  for x in range(max(0, l - EDGE_MARGIN), min(width, r + EDGE_MARGIN + 1))]
        section = median_of(around)
        edge = max(contrast(p, section) for p in around)
        if edge >= MAX_FLAT_CONTRAST:
            faults.append("delay off, %s %s at %d,%d: an empty box (no value with contrast %g, edges of %.2f "
                          "against the section)" % (kind, target, l, t, MIN_DISABLED_CONTRAST, edge))
    return faults


def bar_contrast(rows, rect):
    """The contrast of a highlighted row's text with its bar in rect: the
    bar is the commonest colour there; the text, the pixel inside the bar's
    box (less its 2-pixel edge) that contrasts most with it."""
    l, t, r, b = rect
    pixels = [(x, y, rows[y][x][:3]) for y in range(t, b + 1) for x in range(l, r + 1)]
    counts = {}
    for _, _, p in pixels:
        counts[p] = counts.get(p, 0) + 1
    bar = max(counts, key=counts.get)
    on = [(x, y) for x, y, p in pixels if contrast(p, bar) < 1.05]
    x0, x1 = min(x for x, _ in on) + 2, max(x for x, _ in on) - 2
    y0, y1 = min(y for _, y in on) + 2, max(y for _, y in on) - 2
    inside = [p for x, y, p in pixels if x0 <= x <= x1 and y0 <= y <= y1]
    return bar, max((contrast(p, bar) for p in inside), default=1.0)


def check(root):
    faults = []
    manifest_path = os.path.join(root, "src", "product", "images", "labels.json")
    manifest = {"labels": [], "images": {}}
    if os.path.exists(manifest_path):
        with open(manifest_path) as f:
            manifest = json.load(f)
    else:
        faults.append("no label manifest %s: the artwork carries no labels" % manifest_path)
    scale = manifest.get("scale", 2)
    labels = manifest["labels"]
    images = {k: tuple(v) for k, v in manifest["images"].items()}
    # Image sizes from the images themselves; the frame counts from the
    # manifest (one frame when it does not say).
    image_dir = os.path.join(root, "src", "product", "images")
    for name in os.listdir(image_dir):
        if name.endswith(".zimg"):
            with open(os.path.join(image_dir, name), "rb") as f:
                magic, w, h = struct.unpack("<4sii", f.read(12))
            if magic == b"ZIMG":
                frames = images.get(name[:-5], (0, 0, 1))[2]
                images[name[:-5]] = (w, h, frames)
    definition = os.path.join(root, "src", "product", "documents", "CustomPluginDefinition.xml")
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
    from product_layout import control_rects
    static = {(e.get("target"), e.get("pos")) for e in ET.parse(definition).getroot().iter("control")
              if e.get("static") == "1"}
    for target, kind, rect in control_rects(definition, images):
        what = "%s %s at %d,%d" % (kind or "knob", target, rect[0], rect[1])
        near = [l["text"] for l in labels if gap(rect, l["box"]) <= NEAR]
        if not near:
            faults.append("%s: no label within %d pixels" % (what, NEAR))
        w, h = (rect[2] - rect[0]) / scale, (rect[3] - rect[1]) / scale
        if (target, "%d,%d" % rect[:2]) not in static and min(w, h) < MIN_HIT:
            faults.append("%s: %g x %g pixels at 100 %%, under %d: too small for a pointer" % (what, w, h, MIN_HIT))
    snapshots = os.path.join(root, "tests", "product", "snapshots")
    width, height, editor = read_png(os.path.join(snapshots, "editor_host.png"))
    _, _, delay_on = read_png(os.path.join(snapshots, "editor_host_delay.png"))
    faults += empty_boxes(editor, width, height, control_rects(definition, images), scale)
    for l in labels:
        ratio = font_cap_ratio(l["font"])
        caps = l["size"] * ratio if ratio else l["cap_height"]
        if caps / scale < MIN_CAP:
            faults.append("label %r: cap height %.1f pixels at 100 %%, under %g" % (l["text"], caps / scale, MIN_CAP))
        # The background is what lies around the text: the ring of pixels
        # just outside its ink box (inside it, a bold glyph can be the most).
        l0, t0, r0, b0 = (int(v / scale) for v in l["box"])
        shown = delay_on if l.get("in") in DELAY_IMAGES else editor
        box = [shown[y][x] for y in range(max(0, t0 - RING), min(height, b0 + RING + 1))
               for x in range(max(0, l0 - RING), min(width, r0 + RING + 1))
               if not (l0 <= x <= r0 and t0 <= y <= b0)]
        if not box:
            faults.append("label %r: its box lies outside the editor" % l["text"])
            continue
        median = sorted(box, key=luminance)[len(box) // 2]
        colour = tuple(int(l["colour"][i:i + 2], 16) for i in (0, 2, 4))
        c = contrast(colour, median)
        if c < MIN_CONTRAST:
            faults.append("label %r: contrast %.2f with its background %s, under %g" % (l["text"], c, median, MIN_CONTRAST))
    for name in ("editor_host.png", "editor_host_scale2.png", "editor_host_delay.png", "editor_host_bypass.png",
                 "editor_host_demo_scale1.png", "editor_host_demo_software.png"):
        _, _, rows = read_png(os.path.join(snapshots, name))
        clear = sum(1 for row in rows for p in row if p[3] < 255)
        if clear:
            faults.append("%s: %d pixels with alpha below 255" % (name, clear))
    for name, rect in HIGHLIGHTS:
        _, _, rows = read_png(os.path.join(snapshots, name))
        bar, c = bar_contrast(rows, rect)
        if c < MIN_CONTRAST:
            faults.append("%s: the highlighted row's text has contrast %.2f with its bar %s, under %g"
                          % (name, c, bar, MIN_CONTRAST))
    _, _, bypassed = read_png(os.path.join(snapshots, "editor_host_bypass.png"))
    normal, dimmed = mean_luminance(editor), mean_luminance(bypassed)
    change = abs(normal - dimmed) / max(normal, 1e-9)
    if change < MIN_BYPASS_CHANGE:
        faults.append("bypassed, the mean luminance changes by %.1f %%, under %g %%" % (change * 100, MIN_BYPASS_CHANGE * 100))
    return faults


def label_in_picture(rows, rect):
    """(cap height in pixels, contrast of its ink core) of the label in
    rect: its first glyph (a capital in every label here) is the first run of
    columns holding ink, and its height the label's cap height; the
    background is the box's median pixel (the text covers
    less than half of it). (0, 0) without ink."""
    left, top, right, bottom = rect
    pixels = [rows[y][x][:3] for y in range(top, bottom + 1) for x in range(left, right + 1)]
    background = sorted(pixels, key=luminance)[len(pixels) // 2]
    inked = {(x, y) for y in range(top, bottom + 1) for x in range(left, right + 1)
             if contrast(rows[y][x], background) >= MIN_INK_CONTRAST}
    columns = sorted({x for x, _ in inked})
    if not columns:
        return 0, 0.0
    glyph = [columns[0]]
    for x in columns[1:]:
        if x != glyph[-1] + 1:
            break
        glyph.append(x)
    ys = [y for x, y in inked if x in glyph]
    core = max(contrast(rows[y][x], background) for x, y in inked)
    return max(ys) - min(ys) + 1, core


def check_preset_window(snapshots):
    """The preset window's labels read as the editor's: cap height and
    contrast at the editor's floors."""
    faults = []
    width, height, rows = read_png(os.path.join(snapshots, PRESET_WINDOW))
    for text, rect in PRESET_LABELS:
        if rect[2] >= width or rect[3] >= height:
            faults.append("%s: label %r lies outside the %d x %d picture" % (PRESET_WINDOW, text, width, height))
            continue
        cap, c = label_in_picture(rows, rect)
        if cap < MIN_CAP:
            faults.append("%s: label %r has a cap height of %d pixels, under %g" % (PRESET_WINDOW, text, cap, MIN_CAP))
        if c < MIN_CONTRAST:
            faults.append("%s: label %r has contrast %.2f, under %g" % (PRESET_WINDOW, text, c, MIN_CONTRAST))
    return faults


def main(argv):
    if len(argv) < 2:
        sys.stderr.write("usage: product_face_check.py <source root> [<build root>]\n")
        return 2
    faults = check(argv[1]) + check_preset_window(os.path.join(argv[1], "tests", "product", "snapshots"))
    for f in faults:
        print("FAULT: " + f)
    print("%d faults" % len(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
