#!/usr/bin/env python3
"""Checks the committed outputs of tools/gen_style.py against the generator:
the icons and cursors of src/gui/style/ZStyleArt.inc (with the cursors' hot
spots), the default style library embedded in src/data/ZModuleResources.inc
and tests/data/styles/Neon.zstyle. Packed streams are inflated and compared
unpacked (documents as text, images as their TGA or "MASK" bytes), so
another zlib build cannot fail the check.

Usage: style_art_check.py <source root> <build root>
"""
import os
import re
import struct
import sys
import zlib


def c_arrays(text):
    """name -> bytes of every 'static const uint8 name[n] = {...};'."""
    text = re.sub(r"//[^\n]*", "", text)
    out = {}
    for name, size, body in re.findall(r"static const uint8 (\w+)\[(\d+)\] = \{([^}]*)\};", text):
        data = bytes(int(v) for v in re.findall(r"\d+", body))
        if len(data) != int(size):
            raise ValueError("%s: %d bytes, declared %s" % (name, len(data), size))
        out[name] = data
    return out


def inflate(data):
    """The inflated bytes, or None for a damaged stream."""
    try:
        return zlib.decompress(data)
    except zlib.error:
        return None


def split_library(data):
    reserved, dsize, bsize = struct.unpack_from("<iii", data, 0)
    if reserved != 0 or 12 + dsize + bsize != len(data):
        raise ValueError("library header %d %d %d for %d bytes" % (reserved, dsize, bsize, len(data)))
    return data[12:12 + dsize], data[12 + dsize:]


def compare_style_library(gen, label, committed, style):
    """Failure messages of one style library against the generator's."""
    expected, images = gen.style_library(style)
    failures = []
    definition, blob = split_library(committed)
    want_definition, _ = split_library(expected)
    text = (inflate(definition) or b"").decode("utf-8", "replace")
    if text != zlib.decompress(want_definition).decode():
        failures.append("%s: the document differs from the generator's" % label)
    entries = re.findall(r'<resource\w+ id="(\w+)" compressed="1" offset="(\d+)" size="(\d+)"/>', text)
    if [e[0] for e in entries] != [i for i, _ in images]:
        failures.append("%s: image ids %s" % (label, [e[0] for e in entries]))
        return failures
    for (image_id, offset, size), (_, want) in zip(entries, images):
        offset, size = int(offset), int(size)
        if inflate(blob[offset:offset + size]) != want:
            failures.append("%s: image %s differs from the generator's" % (label, image_id))
    return failures


def main(argv):
    root = argv[1]
    sys.dont_write_bytecode = True
    sys.path.insert(0, os.path.join(root, "tools"))
    import gen_style as gen

    failures = []
    with open(os.path.join(root, "src", "gui", "style", "ZStyleArt.inc")) as f:
        art_text = f.read()
    arrays = c_arrays(art_text)
    for size in gen.ICON_SIZES:
        for i, name in enumerate(gen.ICON_NAMES):
            data = arrays.get("icon%d_%d" % (size, i))
            want = gen.mask_stream(size, size, gen.icon_coverage(name, size))
            if data is None or inflate(data) != want:
                failures.append("icon %s at %d differs from the generator's" % (name, size))
    for name in gen.CURSOR_PICTURES:
        data = arrays.get("cursor" + name)
        if data is None or inflate(data) != gen.tga(gen.CURSOR_SIZE, gen.CURSOR_SIZE, gen.cursor_rgba(name)):
            failures.append("cursor %s differs from the generator's" % name)
    table = re.findall(r"\{(\d+), (\d+), int32\(sizeof cursor(\w+)\), cursor\w+\}", art_text)
    want_table = [(str(x), str(y), picture) for _, (x, y), picture in gen.CURSORS]
    if table != want_table:
        failures.append("cursor table %s, expected %s" % (table, want_table))

    with open(os.path.join(root, "src", "data", "ZModuleResources.inc")) as f:
        module = bytes(int(v) for v in re.findall(r"\d+", re.sub(r"//[^\n]*", "", f.read())))
    definition, blob = split_library(module)
    if b"szstyle\0" not in definition:
        failures.append("the module library names no \"zstyle\" resource")
    failures += compare_style_library(gen, "embedded style", blob, gen.DEFAULT_STYLE)

    with open(os.path.join(root, "tests", "data", "styles", "Neon.zstyle"), "rb") as f:
        failures += compare_style_library(gen, "Neon.zstyle", f.read(), gen.NEON_STYLE)

    for failure in failures:
        sys.stderr.write(failure + "\n")
    if failures:
        return 1
    print("style art matches its generator")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
