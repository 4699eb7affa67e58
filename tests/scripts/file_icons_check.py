#!/usr/bin/env python3
"""Checks the committed src/data/ZFileIcons.inc against its generator: every
array is there, in order, with a ZIMG type-0 header for 32 x 32 pixels, and
unpacks to exactly the pixels the generator draws. The packed bytes are not
compared, so another zlib build cannot fail the check.

Usage: file_icons_check.py <source root> <build root>
"""
import os
import re
import struct
import sys
import zlib


def main(argv):
    root = argv[1]
    sys.dont_write_bytecode = True
    sys.path.insert(0, os.path.join(root, "tools"))
    import gen_file_icons as gen

    committed = os.path.join(root, "src", "data", "ZFileIcons.inc")
    with open(committed) as f:
        text = f.read()
    arrays = re.findall(r"static const unsigned char ZFileIcon_(\w+)\[(\d+)\] = \{([^}]*)\};", text)
    names = [name for name, _, _ in arrays]
    if names != gen.NAMES:
        sys.stderr.write("arrays %s, expected %s\n" % (names, gen.NAMES))
        return 1
    failures = 0
    for name, size, body in arrays:
        data = bytes(int(b, 16) for b in re.findall(r"0x([0-9a-f]{2})", body))
        if len(data) != int(size):
            sys.stderr.write("%s: %d bytes, declared %s\n" % (name, len(data), size))
            failures += 1
            continue
        header = struct.unpack("<4s8i", data[:36])
        if header != (b"ZIMG", gen.SIZE, gen.SIZE, 0, 0, 0, 0, 0, 0):
            sys.stderr.write("%s: header %s\n" % (name, header))
            failures += 1
            continue
        if zlib.decompress(data[36:]) != gen.pixels(name):
            sys.stderr.write("%s: pixels differ from the output of %s\n" % (name, gen.__file__))
            failures += 1
    if failures:
        return 1
    print("file icons match their generator")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
