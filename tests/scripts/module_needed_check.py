#!/usr/bin/env python3
"""Checks the shared libraries the product's module needs (readelf -d
NEEDED) against those every Linux desktop has: the C and C++ runtimes, the
X, GL and EGL libraries of the graphics stack, and the image, font,
compression and sound-file libraries its toolkits pull in. FFTW, libFLAC,
libogg and libmad are linked in from their static archives. Arguments:
source folder, build folder."""
import os
import re
import subprocess
import sys

ALLOWED = [
    r"libc\.so\.6", r"libm\.so\.6", r"libstdc\+\+\.so\.6", r"libgcc_s\.so\.1", r"ld-linux-x86-64\.so\.2",
    r"libpthread\.so\.0", r"libdl\.so\.2",
    r"libX11\.so\.6", r"libxcb.*\.so\.\d+", r"libGL\.so\.1", r"libOpenGL\.so\.0", r"libEGL\.so\.1",
    r"libGLU\.so\.1",
    r"libpng16\.so\.16", r"libfreetype\.so\.6", r"libz\.so\.1", r"libbz2\.so\.1\.0", r"libjpeg\.so\.62",
    r"libsndfile\.so\.1",
    # Open: the process-wide platform stand-ins still sit beside the module.
    r"libzplatform_system\.so",
]


def main():
    build = sys.argv[2]
    module = os.path.join(build, "vst3", "Vandrell.vst3", "Contents", "x86_64-linux", "Vandrell.so")
    if not os.path.exists(module):
        raise SystemExit("the module is not built: " + module)
    out = subprocess.run(["readelf", "-d", module], capture_output=True, text=True, check=True).stdout
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)
    if not needed:
        raise SystemExit("no NEEDED entries read from " + module)
    foreign = [n for n in needed if not any(re.fullmatch(a, n) for a in ALLOWED)]
    print("needed: " + ", ".join(needed))
    if foreign:
        raise SystemExit("the module needs libraries not on every desktop: " + ", ".join(foreign))


if __name__ == "__main__":
    main()
