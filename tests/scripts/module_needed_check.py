#!/usr/bin/env python3
"""Checks the shared libraries the product's module needs (readelf -d
NEEDED) against those every Linux desktop has: the C and C++ runtimes, the
X, GL and EGL libraries of the graphics stack, and the image, font,
compression and sound-file libraries its toolkits pull in. FFTW, libFLAC,
libogg and libmad are linked in from their static archives. No library of
ours: the module carries them all, needs no library path, and its dynamic
symbols are its entry points alone, so its copy of our code never takes
or gives a host's. Arguments: source folder, build folder."""
import os
import re
import subprocess
import sys

ALLOWED = [
    r"libc\.so\.6", r"libm\.so\.6", r"libstdc\+\+\.so\.6", r"libgcc_s\.so\.1", r"ld-linux-x86-64\.so\.2",
    r"libpthread\.so\.0", r"libdl\.so\.2",
    # libXext (the shared-memory images) comes with libX11 on every X11 desktop.
    r"libX11\.so\.6", r"libXext\.so\.6", r"libxcb.*\.so\.\d+", r"libGL\.so\.1", r"libOpenGL\.so\.0", r"libEGL\.so\.1",
    r"libGLU\.so\.1",
    # libXrender (colour cursors) is what every X11 desktop's cursor themes draw with.
    r"libXrender\.so\.1",
    r"libpng16\.so\.16", r"libfreetype\.so\.6", r"libz\.so\.1", r"libbz2\.so\.1\.0", r"libjpeg\.so\.62",
    r"libsndfile\.so\.1",
]
# The names this project gives its libraries.
OURS = r"lib(z(platform|framework|kernels|cpu|graphics|raster|opengl|x11|gui|values|plugin|product|hosts|module)\w*|vandrell\w*)\.so.*"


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
    ours = [n for n in needed if re.fullmatch(OURS, n, re.IGNORECASE)]
    if ours:
        raise SystemExit("the module needs libraries of ours beside it: " + ", ".join(ours))
    if foreign:
        raise SystemExit("the module needs libraries not on every desktop: " + ", ".join(foreign))
    paths = re.findall(r"\((?:RUNPATH|RPATH)\)\s+Library r(?:un)?path: \[(.*)\]", out)
    if paths:
        raise SystemExit("the module names a library path: %r" % paths)
    exports = open(os.path.join(sys.argv[1], "src", "hosts", "vst3", "ZVST3Exports.map")).read()
    entries = set(re.findall(r"^\s*([A-Za-z_][A-Za-z0-9_]*);", exports.split("local:")[0], re.MULTILINE))
    symbols = subprocess.run(["nm", "-D", "--defined-only", module], capture_output=True, text=True,
                             check=True).stdout
    defined = set(line.split()[-1].split("@")[0] for line in symbols.splitlines() if line.strip())
    # The linker's own markers of the version script are no code of ours.
    extra = sorted(d for d in defined - entries if not re.fullmatch(r"VANDRELL.*|_?_?(bss_start|edata|end|_end)", d))
    if extra:
        raise SystemExit("the module exports more than its entry points: " + ", ".join(extra[:20]))
    missing = sorted(entries - defined)
    if missing:
        raise SystemExit("the module lacks entry points: " + ", ".join(missing))


if __name__ == "__main__":
    main()
