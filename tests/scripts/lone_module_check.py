#!/usr/bin/env python3
"""The product's module copied alone (Vandrell.so, no other file) into an
empty folder loads and renders as VST 2 in the offline host, started from
another working folder with no library path of the build tree: every
library of ours is inside the module. Arguments: source folder, build
folder."""
import os
import shutil
import subprocess
import sys
import tempfile

from float_wav import read_float_wav
from state_latency_check import write_input


def peak_of_float_wav(path):
    channels = read_float_wav(path)
    return sum(len(c) for c in channels), max((abs(v) for c in channels for v in c), default=0.0)


def main():
    build = os.path.abspath(sys.argv[2])
    module = os.path.join(build, "vst3", "Vandrell.vst3", "Contents", "x86_64-linux", "Vandrell.so")
    host = os.path.join(build, "tools", "vandrell-host")
    if not os.path.exists(module) or not os.path.exists(host):
        raise SystemExit("the module or the host is not built")
    with tempfile.TemporaryDirectory() as lone, tempfile.TemporaryDirectory() as work:
        copy = os.path.join(lone, "Vandrell.so")
        shutil.copy2(module, copy)
        env = dict(os.environ, LD_DEBUG="libs")
        env.pop("LD_LIBRARY_PATH", None)
        env.pop("LD_PRELOAD", None)
        wav = os.path.join(work, "in.wav")
        out = os.path.join(work, "out.wav")
        write_input(wav, frames=4410)
        run = subprocess.run([host, "--format", "vst2", "--module", copy, "render", wav, out], capture_output=True,
                             text=True, env=env, cwd=work)
        if run.returncode != 0:
            raise SystemExit("the lone module did not render:\n" + run.stdout[-2000:] + run.stderr[-3000:])
        # Whatever the process loaded came from the system, the copy, or the
        # host: never the build tree beside the module.
        loaded = [line.split("calling init: ")[1].strip() for line in run.stderr.splitlines() if "calling init: " in line]
        stray = [p for p in loaded if os.path.realpath(p).startswith(build + os.sep) and
                 os.path.realpath(p) != os.path.realpath(host)]
        if stray:
            raise SystemExit("libraries of the build tree were loaded: " + ", ".join(stray))
        if os.listdir(lone) != ["Vandrell.so"]:
            raise SystemExit("the folder of the copy changed: %r" % os.listdir(lone))
        frames, peak = peak_of_float_wav(out)
        print("rendered %d samples, peak %.3f; loaded %d libraries" % (frames, peak, len(loaded)))
        if frames < 2 * 4410 or not (0.01 < peak < 4.0):
            raise SystemExit("the render of the lone module is empty or out of range")


if __name__ == "__main__":
    main()
