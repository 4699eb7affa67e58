#!/usr/bin/env python3
"""Checks the framework's compression and MD5 streams against Python's zlib,
bz2 and hashlib, both ways: streams made here at every level must read back
through the framework, and the framework's streams at every quality must
decompress here, with the level or block size that the quality selects.

The framework side is the ZStreamsInterop.Live test of the framework test
executable, which works through a manifest in a temporary folder.

Usage: streams_interop_check.py <source root> <build root>
"""
import bz2
import hashlib
import os
import random
import subprocess
import sys
import tempfile
import zlib

SIZES = [0, 1, 4095, 4096, 4097, 70000, 300000]
ZLIB_QUALITIES = [0, 1, 10, 11, 20, 21, 31, 41, 51, 61, 71, 81, 91, 100, 150]
BZIP_QUALITIES = [11, 21, 31, 41, 51, 61, 71, 81, 91, 100]


def setting(quality):
    """The compression setting of a quality: (quality - 1) / 10 truncated
    toward zero, clamped to 0..9."""
    return min(9, max(0, int((quality - 1) / 10)))


def zlib_flevel(level):
    """The FLEVEL field (RFC 1950) that zlib writes for a deflate level."""
    if level < 2:
        return 0
    if level < 6:
        return 1
    if level == 6:
        return 2
    return 3


def sample(size, rng):
    """Runs of random bytes and of repeated words, so both the literal and
    the match paths of the compressors are used."""
    out = bytearray()
    words = b"lorem ipsum dolor sit amet consectetur "
    while len(out) < size:
        run = min(size - len(out), rng.randint(50, 3000))
        if rng.random() < 0.5:
            out += bytes(rng.getrandbits(8) for _ in range(run))
        else:
            start = rng.randrange(len(words))
            out += (words * (run // len(words) + 2))[start:start + run]
    return bytes(out)


def main(argv):
    build = argv[2]
    binary = os.path.join(build, "tests", "zframework_tests")
    if not os.path.exists(binary):
        sys.stderr.write("missing %s: build the framework tests first\n" % binary)
        return 1
    rng = random.Random(7)
    failures = []
    checks = 0
    with tempfile.TemporaryDirectory() as tmp:
        lines = []
        expected = []  # (kind, output file, data file, setting)
        for i, size in enumerate(SIZES):
            data = sample(size, rng)
            name = "data%d.bin" % i
            with open(os.path.join(tmp, name), "wb") as f:
                f.write(data)
            for level in range(10):
                z = "%s.py%d.z" % (name, level)
                with open(os.path.join(tmp, z), "wb") as f:
                    f.write(zlib.compress(data, level))
                lines.append("inflate %s %s" % (z, name))
            for level in range(1, 10):
                b = "%s.py%d.bz2" % (name, level)
                with open(os.path.join(tmp, b), "wb") as f:
                    f.write(bz2.compress(data, level))
                lines.append("bunzip %s %s" % (b, name))
            for q in ZLIB_QUALITIES:
                out = "%s.q%d.z" % (name, q)
                lines.append("deflate %s %d %s" % (name, q, out))
                expected.append(("zlib", out, name, setting(q)))
            for q in BZIP_QUALITIES:
                out = "%s.q%d.bz2" % (name, q)
                lines.append("bzip %s %d %s" % (name, q, out))
                expected.append(("bzip2", out, name, setting(q)))
            out = name + ".md5"
            lines.append("digest %s %s" % (name, out))
            expected.append(("md5", out, name, None))
        with open(os.path.join(tmp, "manifest.txt"), "w") as f:
            f.write("\n".join(lines) + "\n")

        env = dict(os.environ, VANDRELL_STREAMS_INTEROP_DIR=tmp)
        run = subprocess.run([binary, "--gtest_filter=ZStreamsInterop.Live"], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if run.returncode != 0 or "[  PASSED  ] 1 test" not in run.stdout or "SKIPPED" in run.stdout:
            sys.stderr.write(run.stdout)
            sys.stderr.write("the framework side failed (exit %d)\n" % run.returncode)
            return 1
        checks += sum(1 for line in lines if line.startswith(("inflate", "bunzip")))

        for kind, out, name, level in expected:
            with open(os.path.join(tmp, name), "rb") as f:
                data = f.read()
            with open(os.path.join(tmp, out), "rb") as f:
                produced = f.read()
            checks += 1
            try:
                if kind == "zlib":
                    if zlib.decompress(produced) != data:
                        failures.append("%s: decompresses to other bytes" % out)
                    elif (produced[1] >> 6) != zlib_flevel(level):
                        failures.append("%s: level field %d, expected level %d" % (out, produced[1] >> 6, level))
                elif kind == "bzip2":
                    if bz2.decompress(produced) != data:
                        failures.append("%s: decompresses to other bytes" % out)
                    elif produced[:4] != b"BZh" + str(level).encode():
                        failures.append("%s: header %r, expected block size %d" % (out, produced[:4], level))
                elif produced.decode() != hashlib.md5(data).hexdigest():
                    failures.append("%s: digest %s differs" % (out, produced.decode()))
            except (zlib.error, OSError, ValueError, UnicodeDecodeError) as e:
                failures.append("%s: %s" % (out, e))

    for failure in failures:
        sys.stderr.write(failure + "\n")
    print("streams interop: %d checks, %d failed" % (checks, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
