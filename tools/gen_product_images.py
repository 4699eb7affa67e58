#!/usr/bin/env python3
"""Draws the product's sixteen editor images and writes them as ZIMG
containers into src/product/images (regenerated only by hand; the output is
committed), with labels.json beside them: every text the artwork carries,
its box in definition pixels, font, size, cap height and colour, for the
label check. Frames of multi-state images are stacked vertically.
"plugin", the editor background, is a JPEG container (needs cjpeg from
libjpeg-turbo-progs); the others hold zlib-packed pixels. Needs PIL and the
Roboto fonts.

  gen_product_images.py [OUT_DIR]
"""
import json
import math
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw, ImageFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_zimg  # noqa: E402
from product_layout import control_rects  # noqa: E402

ROBOTO = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/"
FONT_REGULAR = ROBOTO + "Roboto-Medium.ttf"
FONT_BOLD = ROBOTO + "Roboto-Bold.ttf"

# Name, width, height, frames. Buttons show the upper frame normally and the
# lower one pushed or on.
# Every button is at least 36 definition pixels high (18 at 100 %), so that
# a pointer hits it, and carries its own name where it has one.
IMAGES = [
    ("A", 44, 72, 2), ("B", 44, 72, 2), ("Copy", 92, 72, 2), ("Delay", 188, 196, 2),
    ("Dice", 42, 86, 2), ("Feedback", 240, 86, 1), ("Mode", 240, 86, 1), ("Next", 32, 72, 2),
    ("Node", 64, 64, 1), ("Power", 84, 168, 2), ("Prev", 32, 72, 2), ("Redo", 92, 72, 2),
    ("Slider", 436, 32, 1), ("Time", 240, 86, 1), ("Undo", 92, 72, 2),
]
BACKGROUND = ("plugin", 1188, 1292)
# The control whose place an image's own texts are recorded at.
IMAGE_TARGETS = {"Delay": "8", "Time": "4", "Mode": "6", "Feedback": "7", "A": "a", "B": "b", "Copy": "copyab",
                 "Undo": "undo", "Redo": "redo"}
# The size of the names inside the small buttons: a cap height of 18
# definition pixels, 9 at 100 %.
BUTTON_TEXT = 26

# Everything is drawn at twice the size and reduced, for smooth edges.
SS = 2

# The palette: warm charcoal panels, light labels, an orange accent.
BASE_TOP, BASE_BOTTOM = (34, 31, 29), (22, 20, 19)
PANEL, PANEL_EDGE = (47, 43, 40), (74, 67, 61)
WELL, WELL_EDGE = (21, 19, 18), (88, 79, 71)
PLATE, PLATE_EDGE = (62, 57, 53), (96, 88, 80)
LABEL = (226, 221, 214)
ACCENT = (244, 148, 74)

# The editor shows the background at half size by default: labels with a
# cap height of 20 definition pixels are 10 pixels high at 100 %.
LABEL_SIZE = 28


def font(path, size):
    return ImageFont.truetype(path, size * SS)


def cap_height(path, size):
    box = ImageFont.truetype(path, size * 16).getbbox("H")
    return (box[3] - box[1]) / 16


class Canvas:
    """An RGBA image drawn at SS times its size, in unscaled coordinates."""

    def __init__(self, width, height, fill):
        self.width, self.height = width, height
        self.image = Image.new("RGBA", (width * SS, height * SS), fill)
        self.draw = ImageDraw.Draw(self.image)

    def rect(self, box, radius, fill, outline=None, width=1):
        l, t, r, b = (v * SS for v in box)
        self.draw.rounded_rectangle((l, t, r - 1, b - 1), radius * SS, fill=fill,
                                    outline=outline, width=width * SS if outline else 0)

    def ellipse(self, box, fill=None, outline=None, width=1):
        self.draw.ellipse(tuple(v * SS for v in box), fill=fill, outline=outline, width=width * SS)

    def line(self, points, fill, width):
        self.draw.line([(x * SS, y * SS) for x, y in points], fill=fill, width=int(width * SS), joint="curve")

    def polygon(self, points, fill):
        self.draw.polygon([(x * SS, y * SS) for x, y in points], fill=fill)

    def text(self, xy, text, path, size, colour, anchor, spacing=0):
        """Draws text anchored at xy ("mm", "rm", "lm", "mt" ...) on its cap
        height; returns the ink box in unscaled pixels."""
        f = font(path, size)
        caps = cap_height(path, size)
        x, y = xy
        # Anchor vertically on the caps, not on the font's line box.
        horizontal, vertical = anchor[0], anchor[1]
        baseline = {"m": y + caps / 2, "t": y + caps, "b": y}[vertical]
        widths = [f.getlength(ch) / SS for ch in text]
        total = sum(widths) + spacing * (len(text) - 1)
        left = {"l": x, "m": x - total / 2, "r": x - total}[horizontal]
        pen = left
        ink = None
        for ch, w in zip(text, widths):
            self.draw.text((pen * SS, baseline * SS), ch, font=f, fill=colour, anchor="ls")
            box = f.getbbox(ch, anchor="ls")
            if box[2] > box[0]:
                b = (pen + box[0] / SS, baseline + box[1] / SS, pen + box[2] / SS, baseline + box[3] / SS)
                ink = b if ink is None else (min(ink[0], b[0]), min(ink[1], b[1]), max(ink[2], b[2]), max(ink[3], b[3]))
            pen += w + spacing
        return tuple(int(math.floor(ink[i])) if i < 2 else int(math.ceil(ink[i])) for i in range(4)), caps

    def pixels(self):
        return self.image.resize((self.width, self.height), Image.LANCZOS)


def blend(a, b, k):
    return tuple(int(round(a[i] * (1 - k) + b[i] * k)) for i in range(3))


def scaled(c, k):
    return tuple(max(0, min(255, int(round(v * k)))) for v in c)


# --- The controls' own images --------------------------------------------------------


def button_frame(c, w, h, lit, base, symbol=None):
    """A raised rounded button; lit frames are brighter."""
    top = scaled(base, 1.25 if lit else 1.0)
    c.rect((0, 0, w, h), min(w, h) * 0.25, top + (255,), outline=scaled(top, 1.35) + (255,))
    if symbol:
        symbol(c, w, h)


def arrow(direction, colour):
    def draw(c, w, h):
        cx, cy, s = w / 2, h / 2, min(w, h) * 0.32
        if direction < 0:
            pts = [(cx + s * 0.6, cy - s), (cx - s * 0.7, cy), (cx + s * 0.6, cy + s)]
        else:
            pts = [(cx - s * 0.6, cy - s), (cx + s * 0.7, cy), (cx - s * 0.6, cy + s)]
        c.polygon(pts, colour)
    return draw


def power_symbol(colour):
    def draw(c, w, h):
        cx, cy, r, stroke = w / 2, h / 2, w * 0.24, w * 0.075
        c.draw.arc(((cx - r) * SS, (cy - r) * SS, (cx + r) * SS, (cy + r) * SS), -50, 230,
                   fill=colour, width=int(stroke * SS))
        c.line([(cx, cy - r * 1.25), (cx, cy - r * 0.1)], colour, stroke)
    return draw


def dice_pips(colour):
    def draw(c, w, h):
        cx, cy, step, pip = w / 2, h / 2, w * 0.24, w * 0.085
        for gx, gy in ((-1, -1), (1, -1), (0, 0), (-1, 1), (1, 1)):
            x, y = cx + gx * step, cy + gy * step
            c.ellipse((x - pip, y - pip, x + pip, y + pip), fill=colour)
    return draw


def draw_image(name, w, h, frame, labels, origin):
    c = Canvas(w, h, (0, 0, 0, 0))
    lit = frame == 1
    if name in ("A", "B"):
        # The slot's button with its letter: dark while the other slot is
        # current, lit in the accent with dark ink when this one is.
        base = ACCENT if lit else WELL
        ink = (40, 22, 10) if lit else LABEL
        c.rect((0, 0, w, h), 8, base + (255,), outline=((255, 214, 170) if lit else (150, 92, 52)) + (255,), width=2)
        box, caps = c.text((w / 2, h / 2), name, FONT_BOLD, BUTTON_TEXT, ink, "mm")
        # Recorded as the editor opens: slot A current (lit), B not.
        if frame == (1 if name == "A" else 0):
            labels.append(label_record(name, box, origin, FONT_BOLD, BUTTON_TEXT, caps, ink, name))
    elif name in ("Copy", "Undo", "Redo", "Prev", "Next"):
        # Pushed, the button lights in the accent with dark ink.
        base = ACCENT if lit else (88, 81, 75)
        ink = (40, 22, 10) if lit else (240, 234, 226)
        c.rect((0, 0, w, h), 8, base + (255,), outline=scaled(base, 1.3) + (255,), width=2)
        if name in ("Prev", "Next"):
            arrow(-1 if name == "Prev" else 1, ink)(c, w, h)
        else:
            box, caps = c.text((w / 2, h / 2), name, FONT_REGULAR, BUTTON_TEXT, ink, "mm")
            if frame == 0:
                labels.append(label_record(name, box, origin, FONT_REGULAR, BUTTON_TEXT, caps, ink, name))
    elif name == "Delay":
        # Off: a dark button; on: lit in the accent colour.
        base = (232, 122, 44) if lit else (66, 61, 57)
        ink = (36, 18, 6) if lit else (214, 208, 200)
        c.rect((2, 2, w - 2, h - 2), 18, base + (255,), outline=scaled(base, 1.3) + (255,), width=2)
        # The state lamp.
        lamp = (255, 226, 160) if lit else (40, 37, 34)
        c.ellipse((24, h / 2 - 8, 40, h / 2 + 8), fill=lamp, outline=scaled(base, 0.6), width=2)
        box, caps = c.text((w / 2 + 12, h / 2), "Delay", FONT_BOLD, 34, ink, "mm")
        if frame == 0:
            labels.append(label_record("Delay", box, origin, FONT_BOLD, 34, caps, ink, name))
    elif name == "Power":
        # Frame 0, not bypassed: lit; frame 1, bypassed: switched off.
        if not lit:
            c.ellipse((4, 4, w - 4, h - 4), fill=(226, 96, 44), outline=(255, 160, 110), width=2)
            power_symbol((255, 246, 236))(c, w, h)
        else:
            c.ellipse((4, 4, w - 4, h - 4), fill=(58, 54, 51), outline=(92, 85, 79), width=2)
            power_symbol((120, 113, 106))(c, w, h)
    elif name == "Dice":
        base = (214, 208, 200) if not lit else (250, 196, 150)
        c.rect((2, 2, w - 2, h - 2), 8, base + (255,), outline=scaled(base, 0.7) + (255,), width=1)
        dice_pips((40, 36, 33))(c, w, h)
    elif name == "Node":
        c.ellipse((3, 3, w - 3, h - 3), fill=(244, 148, 74, 255), outline=(255, 226, 190, 255), width=3)
        c.ellipse((w / 2 - 6, h / 2 - 6, w / 2 + 6, h / 2 + 6), fill=(60, 30, 10, 255))
    elif name == "Slider":
        # The Mix bar's fill, revealed from the left up to the value.
        c.rect((0, 0, w, h), h / 2, ACCENT + (255,), outline=(255, 200, 150, 255), width=1)
        for x in range(14, w - 8, 20):
            c.line([(x, h * 0.3), (x, h * 0.7)], (200, 110, 48, 255), 1.5)
    elif name in ("Time", "Mode", "Feedback"):
        # The whole plate: its label, its well with the lit edge. The delay
        # switch disables these controls and the definition draws a disabled
        # control not at all, so the section shows no empty boxes while off.
        c.rect((0, 0, w, h), 12, PLATE + (255,), outline=PLATE_EDGE + (255,))
        c.rect((10, 11, w - 10, 55), 8, WELL + (255,), outline=ACCENT + (255,), width=2)
        box, caps = c.text((w / 2, h - 6), name, FONT_REGULAR, LABEL_SIZE, LABEL, "mb")
        labels.append(label_record(name, box, origin, FONT_REGULAR, LABEL_SIZE, caps, LABEL, name))
    return c.pixels()


def label_record(text, box, origin, path, size, caps, colour, where):
    ox, oy = origin
    return {"text": text, "box": [box[0] + ox, box[1] + oy, box[2] + ox, box[3] + oy],
            "font": os.path.basename(path), "size": size, "cap_height": round(caps, 2),
            "colour": "%02X%02X%02X" % tuple(colour[:3]), "in": where}


# --- The background ------------------------------------------------------------------


def draw_background(controls, labels):
    name, width, height = BACKGROUND
    c = Canvas(width, height, (0, 0, 0, 255))
    for y in range(height):
        k = y / (height - 1)
        c.draw.line((0, y * SS, width * SS, y * SS + SS - 1), fill=blend(BASE_TOP, BASE_BOTTOM, k), width=SS)
    rect = {}
    for target, kind, r in controls:
        rect.setdefault(target, r)

    def text(xy, s, anchor, size=LABEL_SIZE, colour=LABEL, path=FONT_REGULAR, spacing=0):
        box, caps = c.text(xy, s, path, size, colour, anchor, spacing)
        labels.append(label_record(s, box, (0, 0), path, size, caps, colour, "plugin"))
        return box

    # The header: the product's name, and the maker's logo at the web link.
    text((24, 30), "Vandrell", "lm", 40, LABEL, FONT_BOLD)
    c.line([(24, 54), (238, 54)], ACCENT, 3)

    # The top strip: compare and history, limiter, preset, gains, logo.
    c.rect((20, 60, 1168, 194), 14, PANEL, outline=PANEL_EDGE)
    for target in ("11", "presets", "9", "10"):
        l, t, r, b = rect[target]
        c.rect((l - 2, t, r + 2, b), 8, WELL, outline=WELL_EDGE)
    # A, B, Copy, Undo and Redo carry their names on the buttons.
    limit = rect["11"]
    text(((limit[0] + limit[2]) / 2, limit[1] - 22), "Limit", "mm")
    prev, nxt = rect["presetprev"], rect["presetnext"]
    text(((prev[0] + nxt[2]) / 2, limit[1] - 22), "PRESET", "mm", colour=ACCENT, path=FONT_BOLD, spacing=20)
    for target, s in (("9", "In"), ("10", "Out")):
        l, t, r, bt = rect[target]
        text(((l + r) / 2, bt + 8), s, "mt")
    www = rect["www"]
    cx, cy = (www[0] + www[2]) / 2, www[1] + 30
    c.ellipse((cx - 27, cy - 27, cx + 27, cy + 27), fill=(60, 54, 50), outline=ACCENT, width=4)
    c.line([(cx - 14, cy - 11), (cx, cy + 14), (cx + 14, cy - 11)], ACCENT, 6)
    text((cx, www[3] + 6), "Pellwick", "mt")

    # Bypass, at the left.
    p = rect["bypass"]
    text(((p[0] + p[2]) / 2, p[3] + 10), "Bypass", "mt")

    # The centre: Mix, the pad with its two axes, the dice.
    c.rect((150, 214, 1038, 972), 14, PANEL, outline=PANEL_EDGE)
    m = rect["1"]
    c.rect((m[0] - 2, m[1] - 2, m[2] + 2, m[3] + 2), (m[3] - m[1]) / 2 + 2, WELL, outline=WELL_EDGE)
    text((m[0] - 16, (m[1] + m[3]) / 2), "Mix", "rm")
    pad = rect["2"]
    c.rect(pad, 10, (30, 28, 26), outline=WELL_EDGE, width=2)
    pw, ph = pad[2] - pad[0], pad[3] - pad[1]
    for i in range(1, 8):
        x, y = pad[0] + pw * i / 8, pad[1] + ph * i / 8
        shade = (62, 56, 52) if i != 4 else (84, 76, 70)
        c.line([(x, pad[1] + 4), (x, pad[3] - 4)], shade, 1.5)
        c.line([(pad[0] + 4, y), (pad[2] - 4, y)], shade, 1.5)
    # The axes take the names of the two values the pad moves.
    text(((pad[0] + pad[2]) / 2, pad[3] + 12), "FREQ", "mt", path=FONT_BOLD)
    text((pad[0] - 14, (pad[1] + pad[3]) / 2), "HYPE", "rm", path=FONT_BOLD)
    d = rect["12"]
    text((d[2] + 14, (d[1] + d[3]) / 2), "Random", "lm")

    # The delay section: the switch is its title; the plates are the value
    # controls' own images, shown while the delay is on.
    c.rect((100, 980, 1088, 1236), 14, PANEL, outline=PANEL_EDGE)
    return c.pixels().convert("RGB")


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out_dir = argv[1] if len(argv) > 1 else os.path.join(root, "src", "product", "images")
    os.makedirs(out_dir, exist_ok=True)
    controls = control_rects(os.path.join(root, "src", "product", "documents", "CustomPluginDefinition.xml"),
                             {n: (w, h, f) for n, w, h, f in IMAGES})
    labels = []
    for name, width, height, frames in IMAGES:
        frame_height = height // frames
        # Texts inside an image are placed where its first control shows it.
        origin = next((r[:2] for t, k, r in controls if t == IMAGE_TARGETS.get(name)), (0, 0))
        pixels = bytearray()
        for f in range(frames):
            pixels += draw_image(name, width, frame_height, f, labels, origin).tobytes()
        with open(os.path.join(out_dir, name + ".zimg"), "wb") as out:
            out.write(gen_zimg.type0(width, height, bytes(pixels)))
    background = draw_background(controls, labels)
    name, width, height = BACKGROUND
    with tempfile.NamedTemporaryFile(suffix=".ppm") as ppm:
        background.save(ppm.name, "PPM")
        jpeg = subprocess.run(["cjpeg", "-quality", "92", "-sample", "1x1", "-optimize", ppm.name],
                              check=True, stdout=subprocess.PIPE).stdout
    with open(os.path.join(out_dir, name + ".zimg"), "wb") as out:
        out.write(gen_zimg.type1(width, height, jpeg))
    with open(os.path.join(out_dir, "labels.json"), "w") as out:
        json.dump({"scale": 2, "images": {n: [w, h, f] for n, w, h, f in IMAGES},
                   "labels": labels}, out, indent=1)
        out.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
