#!/usr/bin/env python3
"""FFTW's code lands on 64-byte boundaries in the linked binaries: every
function that starts a code section of a member of the installed FFTW
archive (each codelet starts its member's) sits at an address divisible by
64 in the product's module and in the demo tool, wherever our own code
ends. Passes without a word to check in a KissFFT build.

Usage: fftw_alignment_check.py <source root> <build root>
"""
import os
import re
import subprocess
import sys

ALIGNMENT = 64


def cache_value(build, key):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            m = re.match(re.escape(key) + r":[A-Z]+=(.*)$", line.strip())
            if m:
                return m.group(1)
    return ""


def nm(path):
    return subprocess.run(["nm", "--defined-only", "-n", path], check=True, capture_output=True,
                          text=True).stdout.splitlines()


def section_starts(archive):
    """Names of the text symbols at offset 0 of their member, and the names
    seen anywhere else in a member's code (those are left out: a name at a
    section start in one member only says nothing of the others)."""
    starts, elsewhere = set(), set()
    for line in nm(archive):
        parts = line.split()
        # Parts split off a function (name.cold) live in sections of their own,
        # left as the archive has them: rarely run.
        if len(parts) != 3 or parts[1] not in "tT" or "." in parts[2]:
            continue
        (starts if int(parts[0], 16) == 0 else elsewhere).add(parts[2])
    return starts - elsewhere


def main():
    build = os.path.abspath(sys.argv[2])
    if cache_value(build, "VANDRELL_FFT_KISS").upper() in ("ON", "1", "TRUE", "YES"):
        print("KissFFT build: no FFTW code linked")
        return 0
    archive = cache_value(build, "VANDRELL_FFTW3F_ARCHIVE")
    if not archive or not os.path.exists(archive):
        raise SystemExit("the FFTW archive named in the build's cache is missing: " + archive)
    names = section_starts(archive)
    if len(names) < 100:
        raise SystemExit(f"only {len(names)} section-start functions found in {archive}")
    binaries = [os.path.join(build, "vst3", "Vandrell.vst3", "Contents", "x86_64-linux", "Vandrell.so"),
                os.path.join(build, "tools", "vandrell-demo")]
    binaries = [b for b in binaries if os.path.exists(b)]
    if not binaries:
        raise SystemExit("neither the module nor the demo tool is built")
    failures = []
    for binary in binaries:
        checked = 0
        for line in nm(binary):
            parts = line.split()
            if len(parts) != 3 or parts[1] not in "tT" or parts[2] not in names:
                continue
            checked += 1
            address = int(parts[0], 16)
            if address % ALIGNMENT:
                failures.append(f"{os.path.basename(binary)}: {parts[2]} at {address:#x} "
                                f"({address % ALIGNMENT} bytes past a {ALIGNMENT}-byte boundary)")
        # The product's transforms pull in well over a hundred codelets.
        if checked < 100:
            failures.append(f"{os.path.basename(binary)}: only {checked} FFTW functions found")
        print(f"{os.path.basename(binary)}: {checked} FFTW functions checked")
    if failures:
        print("\n".join(failures[:40]))
        print(f"{len(failures)} misplaced")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
