#!/usr/bin/env python3
"""Checks the image readers against files written by other programs, through
the zimage tool (which prints the pixels ZBitmap::Load gives):

- PNGs of every colour type and bit depth (1 to 16), plain and Adam7
  interlaced, with and without tRNS, written here with zlib and struct; the
  expected pixels are computed here too (16-bit samples within 1);
- TGAs of every kind the reader takes (colour-mapped, grey, 16/24/32-bit,
  run-length, top-down and bottom-up), written here with struct;
- when Python's PIL is installed: PIL's PNGs decode to PIL's pixels, and PIL
  reads the PNGs zimage saves back unchanged;
- when libjpeg-turbo's cjpeg and djpeg are installed: JPEGs (baseline,
  progressive, grey, 4:2:0) decode to djpeg's pixels;
- when ImageMagick and PIL are installed: ImageMagick's TGAs (colour-mapped,
  grey, 24- and 32-bit, plain and run-length) decode to PIL's pixels.
  ImageMagick itself is no reference: version 6 stores the top row first
  while its header marks the origin bottom left, and reads its own files
  back the same way; PIL, like us, follows the header.
Parts whose programs are missing are reported as skipped.

Usage: image_interop_check.py <source root> <build root>
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from binaries import decoded, find_binary  # noqa: E402


def decode(zimage, path):
    head, data = decoded(zimage, path)
    width, height = (int(v) for v in head)
    return width, height, [tuple(data[i:i + 4]) for i in range(0, len(data), 4)]


# --- PNG written here ----------------------------------------------------------

ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def pack_row(samples, depth):
    if depth == 8:
        return bytes(samples)
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    out, acc, bits = bytearray(), 0, 0
    for s in samples:
        acc = (acc << depth) | s
        bits += depth
        if bits == 8:
            out.append(acc)
            acc, bits = 0, 0
    if bits:
        out.append(acc << (8 - bits))
    return bytes(out)


def write_png(width, height, colour_type, depth, pixels, interlaced=False, palette=None, trns=None):
    """pixels: rows of per-pixel sample tuples at the file's depth."""
    ch = CHANNELS[colour_type]
    raw = bytearray()
    passes = ADAM7 if interlaced else [(0, 0, 1, 1)]
    for x0, y0, dx, dy in passes:
        xs = range(x0, width, dx)
        if not xs:
            continue
        for y in range(y0, height, dy):
            samples = [s for x in xs for s in pixels[y][x][:ch]]
            raw += b"\0" + pack_row(samples, depth)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0,
                                                             1 if interlaced else 0))
    if palette:
        data += chunk(b"PLTE", b"".join(bytes(p) for p in palette))
    if trns is not None:
        data += chunk(b"tRNS", trns)
    return data + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")


def to8(v, depth):
    return v * 255 // ((1 << depth) - 1) if depth < 16 else (v * 255 + 32767) // 65535


def expected_png(colour_type, depth, pixels, palette, key):
    rows = []
    for row in pixels:
        out = []
        for p in row:
            if colour_type == 3:
                r, g, b = palette[p[0]][:3]
                a = palette[p[0]][3] if len(palette[p[0]]) > 3 else 255
                out.append((r, g, b, a))
            elif colour_type in (0, 4):
                g = to8(p[0], depth)
                a = to8(p[1], depth) if colour_type == 4 else (0 if key is not None and p[0] == key[0] else 255)
                out.append((g, g, g, a))
            else:
                c = [to8(v, depth) for v in p[:3]]
                a = to8(p[3], depth) if colour_type == 6 else (0 if key is not None and tuple(p[:3]) == key else 255)
                out.append(tuple(c) + (a,))
        rows.extend(out)
    return rows


def png_cases():
    width, height = 11, 9
    for colour_type, depths in ((0, (1, 2, 4, 8, 16)), (2, (8, 16)), (3, (1, 2, 4, 8)), (4, (8, 16)), (6, (8, 16))):
        for depth in depths:
            top = (1 << depth) - 1
            for interlaced in (False, True):
                for with_trns in ((False, True) if colour_type in (0, 2, 3) else (False,)):
                    pixels, palette, trns, key = [], None, None, None
                    if colour_type == 3:
                        count = min(top + 1, 6)
                        palette = [(i * 40, 255 - i * 30, (i * 77) & 255, 255) for i in range(count)]
                        if with_trns:
                            alphas = [0, 128, 200][:count]
                            palette = [p[:3] + ((alphas[i],) if i < len(alphas) else (255,)) for i, p in enumerate(palette)]
                            trns = bytes(alphas)
                    for y in range(height):
                        row = []
                        for x in range(width):
                            n = x * 7 + y * 13
                            if colour_type == 3:
                                row.append((n % len(palette),))
                            else:
                                row.append(tuple((n * (c + 3) * 2654435761 >> 7) % (top + 1) for c in range(CHANNELS[colour_type])))
                        pixels.append(row)
                    if with_trns and colour_type == 0:
                        key = pixels[1][2][:1]
                        trns = struct.pack(">H", key[0])
                    elif with_trns and colour_type == 2:
                        key = tuple(pixels[1][2][:3])
                        trns = struct.pack(">HHH", *key)
                    name = "png-t%d-d%d%s%s" % (colour_type, depth, "-i" if interlaced else "", "-trns" if with_trns else "")
                    data = write_png(width, height, colour_type, depth, pixels, interlaced,
                                     [p[:3] for p in palette] if palette else None, trns)
                    yield name, data, (width, height), expected_png(colour_type, depth, pixels, palette, key), depth == 16


# --- TGA written here ----------------------------------------------------------

def tga_header(map_type, image_type, map_length, entry_bits, width, height, depth, top_down):
    return struct.pack("<BBBHHBHHHHBB", 0, map_type, image_type, 0, map_length, entry_bits, 0, 0, width, height,
                       depth, 0x20 if top_down else 0)


def rle(elements):
    out = bytearray()
    i = 0
    while i < len(elements):
        run = 1
        while i + run < len(elements) and run < 128 and elements[i + run] == elements[i]:
            run += 1
        if run > 1:
            out += bytes([0x80 | (run - 1)]) + elements[i]
        else:
            out += bytes([0]) + elements[i]
        i += run
    return bytes(out)


def tga_cases():
    width, height = 5, 3
    colours = [((x * 50) & 255, (y * 90) & 255, (x * y * 30) & 255, (x + y) * 40 & 255) for y in range(height) for x in range(width)]
    for top_down in (True, False):
        order = [colours[y * width:(y + 1) * width] for y in (range(height) if top_down else reversed(range(height)))]
        stored = [c for row in order for c in row]
        for depth in (24, 32, 16, 8):
            for runs in (False, True):
                if depth == 24:
                    el = [bytes([b, g, r]) for r, g, b, a in stored]
                    exp = [(r, g, b, 255) for r, g, b, a in colours]
                elif depth == 32:
                    el = [bytes([b, g, r, a]) for r, g, b, a in stored]
                    exp = colours
                elif depth == 16:
                    el = [struct.pack("<H", (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3) | (0x8000 if a > 100 else 0)) for r, g, b, a in stored]
                    exp = [((r >> 3) * 8, (g >> 3) * 8, (b >> 3) * 8, 128 if a > 100 else 0) for r, g, b, a in colours]
                else:
                    el = [bytes([r]) for r, g, b, a in stored]
                    exp = [(r, r, r, 255) for r, g, b, a in colours]
                kind = (3 if depth == 8 else 2) | (8 if runs else 0)
                body = rle(el) if runs else b"".join(el)
                yield ("tga-d%d%s%s" % (depth, "-rle" if runs else "", "" if top_down else "-bottom-up"),
                       tga_header(0, kind, 0, 0, width, height, depth, top_down) + body, (width, height), exp, False)
        palette = [(10, 20, 30, 40), (200, 100, 0, 255), (1, 2, 3, 4)]
        indexes = [(x + y) % 3 for y in range(height) for x in range(width)]
        stored_idx = [indexes[y * width:(y + 1) * width] for y in (range(height) if top_down else reversed(range(height)))]
        flat = [bytes([i]) for row in stored_idx for i in row]
        for entry in (24, 32):
            entries = b"".join(bytes([b, g, r] + ([a] if entry == 32 else [])) for r, g, b, a in palette)
            exp = [palette[i][:3] + ((palette[i][3] if entry == 32 else 255),) for i in indexes]
            for runs in (False, True):
                yield ("tga-mapped%d%s%s" % (entry, "-rle" if runs else "", "" if top_down else "-bottom-up"),
                       tga_header(1, 9 if runs else 1, 3, entry, width, height, 8, top_down) + entries +
                       (rle(flat) if runs else b"".join(flat)), (width, height), exp, False)


def compare(name, got, size, expected, tolerance):
    width, height, pixels = got
    if (width, height) != size:
        return "%s: size %dx%d, expected %dx%d" % (name, width, height, size[0], size[1])
    for i, (g, e) in enumerate(zip(pixels, expected)):
        if any(abs(a - b) > tolerance for a, b in zip(g, e)):
            return "%s: pixel %d is %s, expected %s" % (name, i, g, e)
    return None


def python_with_pil():
    """The system interpreter when this one lacks PIL and that one has it."""
    try:
        import PIL  # noqa: F401
        return None
    except ImportError:
        pass
    system = "/usr/bin/python3"
    if os.environ.get("IMAGE_INTEROP_REEXEC") or not os.access(system, os.X_OK):
        return None
    if os.path.realpath(system) == os.path.realpath(sys.executable):
        return None
    found = subprocess.run([system, "-c", "import PIL"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return system if found.returncode == 0 else None


def imagemagick():
    """ImageMagick's convert (Debian installs it under /usr/bin; another
    program of that name may come first on the path)."""
    for path in ("/usr/bin/convert-im6.q16", "/usr/bin/convert", shutil.which("magick")):
        if path and os.access(path, os.X_OK):
            probe = subprocess.run([path, "-version"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            if probe.returncode == 0 and b"ImageMagick" in probe.stdout:
                return path
    return None


def imagemagick_cases(convert, folder):
    width, height = 23, 11
    pixels = [((x * 11) & 255, (y * 23) & 255, (x * y * 5) & 255, 255 if (x + y) % 5 else 96)
              for y in range(height) for x in range(width)]
    source = os.path.join(folder, "im-source.png")
    with open(source, "wb") as f:
        f.write(write_png(width, height, 6, 8, [pixels[y * width:(y + 1) * width] for y in range(height)]))
    variants = [
        ("im-32", ["-compress", "None"]),
        ("im-32-rle", ["-compress", "RLE"]),
        ("im-24", ["-alpha", "off", "-compress", "None"]),
        ("im-24-rle", ["-alpha", "off", "-compress", "RLE"]),
        ("im-grey", ["-alpha", "off", "-colorspace", "Gray", "-type", "Grayscale", "-compress", "None"]),
        ("im-grey-rle", ["-alpha", "off", "-colorspace", "Gray", "-type", "Grayscale", "-compress", "RLE"]),
        ("im-mapped", ["-alpha", "off", "-colors", "16", "-type", "Palette", "-compress", "None"]),
        ("im-mapped-rle", ["-alpha", "off", "-colors", "16", "-type", "Palette", "-compress", "RLE"]),
    ]
    for name, flags in variants:
        path = os.path.join(folder, name + ".tga")
        subprocess.run([convert, source] + flags + [path], check=True)
        yield name, path, (width, height)


def main(argv):
    other = python_with_pil()
    if other:
        env = dict(os.environ, IMAGE_INTEROP_REEXEC="1")
        return subprocess.run([other, os.path.abspath(__file__)] + argv[1:], env=env).returncode
    zimage = find_binary(argv[2], "zimage")
    if not zimage:
        print("zimage not built; skipped")
        return 0
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        count = 0
        for name, data, size, expected, wide in list(png_cases()) + list(tga_cases()):
            path = os.path.join(folder, name + (".png" if name.startswith("png") else ".tga"))
            with open(path, "wb") as f:
                f.write(data)
            try:
                problem = compare(name, decode(zimage, path), size, expected, 1 if wide else 0)
            except RuntimeError as e:
                problem = str(e)
            if problem:
                failures.append(problem)
            count += 1
        print("%d files written here checked" % count)

        try:
            from PIL import Image
        except ImportError:
            print("PIL not installed for %s: PIL's PNGs skipped" % sys.executable)
        else:
            for mode in ("1", "L", "P", "RGB", "RGBA", "LA", "I;16"):
                image = Image.new(mode, (13, 7))
                for y in range(7):
                    for x in range(13):
                        v = (x * 37 + y * 91) % 256
                        image.putpixel((x, y), {"1": v & 1, "L": v, "P": v % 16, "RGB": (v, 255 - v, x * 9),
                                                "RGBA": (v, x * 9, y * 30, 255 - v), "LA": (v, 255 - v),
                                                "I;16": v * 257}[mode])
                if mode == "P":
                    image.putpalette([c for i in range(16) for c in (i * 16, 255 - i * 16, i * 5)])
                path = os.path.join(folder, "pil-%s.png" % mode.replace(";", ""))
                image.save(path)
                if mode == "I;16":
                    # PIL clips 16-bit grey to 8 bits when converting; scale it here.
                    ref = [(v, v, v, 255) for v in (round(w / 257) for w in Image.open(path).getdata())]
                else:
                    ref = list(Image.open(path).convert("RGBA").getdata())
                problem = compare("PIL " + mode, decode(zimage, path), (13, 7), ref, 1 if mode == "I;16" else 0)
                if problem:
                    failures.append(problem)
                saved = os.path.join(folder, "ours-%s.png" % mode.replace(";", ""))
                subprocess.run([zimage, path, "--png", saved], check=True)
                back = list(Image.open(saved).convert("RGBA").getdata())
                if back != list(Image.open(path).convert("RGBA").getdata()) and mode != "I;16":
                    failures.append("PIL reads our %s PNG differently" % mode)

        cjpeg, djpeg = shutil.which("cjpeg"), shutil.which("djpeg")
        if not (cjpeg and djpeg):
            print("cjpeg/djpeg not installed: JPEGs skipped")
        else:
            ppm = os.path.join(folder, "in.ppm")
            with open(ppm, "wb") as f:
                f.write(b"P6 37 29 255\n" + bytes((x * 7 + y * c * 3) & 255 for y in range(29) for x in range(37) for c in range(3)))
            for flags in ([], ["-progressive"], ["-grayscale"], ["-sample", "2x2"]):
                path = os.path.join(folder, "j%s.jpg" % "".join(flags))
                subprocess.run([cjpeg] + flags + ["-outfile", path, ppm], check=True)
                out = subprocess.run([djpeg, "-pnm", path], stdout=subprocess.PIPE, check=True).stdout
                head = out.split(b"\n", 3)
                grey = head[0] == b"P5"
                body = head[3]
                ref = [(v, v, v, 255) for v in body] if grey else [tuple(body[i:i + 3]) + (255,) for i in range(0, len(body), 3)]
                problem = compare("JPEG " + " ".join(flags), decode(zimage, path), (37, 29), ref, 0)
                if problem:
                    failures.append(problem)

        convert = imagemagick()
        try:
            from PIL import Image
        except ImportError:
            Image = None
        if not (convert and Image):
            print("ImageMagick or PIL not installed: ImageMagick's TGAs skipped")
        else:
            count = 0
            for name, path, size in imagemagick_cases(convert, folder):
                ref = list(Image.open(path).convert("RGBA").getdata())
                problem = compare("ImageMagick " + name, decode(zimage, path), size, ref, 0)
                if problem:
                    failures.append(problem)
                count += 1
            print("%d TGAs of ImageMagick checked" % count)
    for f in failures:
        sys.stderr.write(f + "\n")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
