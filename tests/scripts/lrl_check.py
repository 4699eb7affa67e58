#!/usr/bin/env python3
"""Checks large resource libraries written by the framework with Python's
hashlib, zlib and bz2: the tail's digest must be the MD5 of the definition
(inflated first when the definition block is compressed a second time), its
length must be the definition block's, and every stored file must give back
its content, unchanged or through zlib (bz2 with flag 4).

The framework side is the ZLargeResourceLibraryTest.Live test of the
framework test executable, which writes libraries for every flag combination
without scrambling, and a manifest, into a temporary folder.

Usage: lrl_check.py <source root> <build root>
"""
import bz2
import hashlib
import os
import struct
import subprocess
import sys
import tempfile
import zlib


def unpack(data, flags):
    return bz2.decompress(data) if flags & 4 else zlib.decompress(data)


def unpack_prefix(data, flags):
    """One complete compressed stream at the start of data, which may be
    followed by other bytes."""
    d = bz2.BZ2Decompressor() if flags & 4 else zlib.decompressobj()
    out = d.decompress(data)
    if not d.eof:
        raise ValueError("compressed stream does not end")
    return out


def main(argv):
    build = argv[2]
    binary = os.path.join(build, "tests", "zframework_tests")
    if not os.path.exists(binary):
        sys.stderr.write("missing %s: build the framework tests first\n" % binary)
        return 1
    failures = []
    checks = 0
    with tempfile.TemporaryDirectory() as tmp:
        env = dict(os.environ, VANDRELL_LRL_DIR=tmp)
        run = subprocess.run([binary, "--gtest_filter=ZLargeResourceLibraryTest.Live"], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if run.returncode != 0 or "[  PASSED  ] 1 test" not in run.stdout:
            sys.stderr.write(run.stdout)
            return 1
        libraries = {}
        files = []
        with open(os.path.join(tmp, "manifest.txt")) as f:
            for line in f:
                parts = line.split()
                if parts[0] == "library":
                    libraries[parts[1]] = int(parts[2])
                else:
                    files.append((parts[1], parts[2], int(parts[3]), int(parts[4])))
        if len(libraries) != 16 or not files:
            sys.stderr.write("incomplete manifest\n")
            return 1
        blobs = {}
        for name, flags in libraries.items():
            with open(os.path.join(tmp, name), "rb") as f:
                data = f.read()
            blobs[name] = data
            checks += 1
            digest, length, stored_flags = struct.unpack("<16sqi", data[-28:])
            if stored_flags != flags:
                failures.append("%s: flags %d, expected %d" % (name, stored_flags, flags))
                continue
            if not 0 < length <= 0x200000 or length + 28 > len(data):
                failures.append("%s: definition length %d" % (name, length))
                continue
            block = data[-28 - length:-28]
            definition = unpack(block, flags) if flags & 2 else block
            if hashlib.md5(definition).digest() != digest:
                failures.append("%s: digest differs" % name)
        for name, content, start, size in files:
            checks += 1
            flags = libraries[name]
            with open(os.path.join(tmp, content), "rb") as f:
                expected = f.read()
            data = blobs[name]
            if size != len(expected):
                failures.append("%s %s: filesize %d, expected %d" % (name, content, size, len(expected)))
                continue
            try:
                got = unpack_prefix(data[start:], flags) if flags & 1 else data[start:start + size]
            except (zlib.error, OSError, ValueError) as e:
                failures.append("%s %s: %s" % (name, content, e))
                continue
            if got != expected:
                failures.append("%s %s: content differs" % (name, content))
    for f in failures:
        sys.stderr.write(f + "\n")
    print("%d checks, %d failures" % (checks, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
