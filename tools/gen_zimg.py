#!/usr/bin/env python3
"""Writes ZIMG image containers.

Type 0 packs R, G, B, A pixels (stored blue, green, red, alpha) with zlib;
type 1 wraps a JPEG file; type 2 wraps a JPEG file followed by a zlib-packed
alpha plane, coded against its first reference rows when asked. Used as a
module by other generators or from the command line:

  gen_zimg.py type0 OUT WIDTH HEIGHT RGBA_FILE
  gen_zimg.py type1 OUT WIDTH HEIGHT JPEG_FILE
  gen_zimg.py type2 OUT WIDTH HEIGHT JPEG_FILE ALPHA_FILE [REFERENCE_ROWS]
"""
import struct
import sys
import zlib

HEADER = struct.Struct("<4s8i")


def header(width, height, kind, reference_rows=0, colour_size=0, alpha_size=0):
    return HEADER.pack(b"ZIMG", width, height, reference_rows, kind, colour_size, alpha_size, 0, 0)


def type0(width, height, rgba):
    """rgba: width * height * 4 bytes, rows top to bottom."""
    if len(rgba) != width * height * 4:
        raise ValueError("pixel data does not match the size")
    bgra = bytearray(rgba)
    bgra[0::4], bgra[2::4] = rgba[2::4], rgba[0::4]
    return header(width, height, 0) + zlib.compress(bytes(bgra), 9)


def type1(width, height, jpeg):
    return header(width, height, 1) + jpeg


def code_alpha(alpha, width, reference_rows):
    """The alpha plane as stored: rows past the reference rows against them."""
    coded = bytearray(alpha)
    n = reference_rows * width
    if reference_rows > 0 and n < len(alpha):
        for i in range(n, len(alpha)):
            coded[i] = (alpha[i] - alpha[i % n] + 128) & 255
    return bytes(coded)


def type2(width, height, jpeg, alpha, reference_rows=0):
    if len(alpha) != width * height:
        raise ValueError("alpha plane does not match the size")
    packed = zlib.compress(code_alpha(alpha, width, reference_rows), 9)
    return header(width, height, 2, reference_rows, len(jpeg), len(packed)) + jpeg + packed


def main(argv):
    if len(argv) < 6:
        print(__doc__, file=sys.stderr)
        return 2
    kind, out, width, height = argv[1], argv[2], int(argv[3]), int(argv[4])
    with open(argv[5], "rb") as f:
        first = f.read()
    if kind == "type0":
        data = type0(width, height, first)
    elif kind == "type1":
        data = type1(width, height, first)
    elif kind == "type2":
        with open(argv[6], "rb") as f:
            alpha = f.read()
        data = type2(width, height, first, alpha, int(argv[7]) if len(argv) > 7 else 0)
    else:
        print(__doc__, file=sys.stderr)
        return 2
    with open(out, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
