#!/usr/bin/env python3
"""Renders a short input with the demo state through the product's module in
each format of the offline host: every format reports the state's latency
(2818 samples at 44.1 kHz, read after the state load) and the compensated
renders agree unshifted. Arguments: source folder, build folder."""
import math
import os
import struct
import subprocess
import sys
import tempfile
import wave

from float_wav import read_float_wav

FORMATS = ["vst3", "vst2", "au", "aax"]
LATENCY = 2818
# The AAX road rounds a little differently from the others.
TOLERANCE = 1e-6


def write_input(path, frames=8820, rate=44100):
    data = bytearray()
    for i in range(frames):
        data += struct.pack("<hh", int(round(12000 * math.sin(i * 0.05))), int(round(-8000 * math.sin(i * 0.031))))
    with wave.open(path, "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(bytes(data))


def main():
    source, build = sys.argv[1], sys.argv[2]
    host = os.path.join(build, "tools", "vandrell-host")
    module = os.path.join(build, "vst3", "Vandrell.vst3")
    state = os.path.join(source, "tools", "demo", "demo_state.xml")
    renders = {}
    with tempfile.TemporaryDirectory() as folder:
        wav = os.path.join(folder, "in.wav")
        write_input(wav)
        for name in FORMATS:
            out = os.path.join(folder, name + ".wav")
            run = subprocess.run([host, "--format", name, "--module", module, "render", wav, out, "--state", state],
                                 capture_output=True, text=True)
            if run.returncode != 0:
                raise SystemExit("%s render failed: %s" % (name, run.stderr))
            expected = "latency: %d samples" % LATENCY
            if expected not in run.stdout:
                raise SystemExit("%s: %r, expected %r" % (name, run.stdout.splitlines()[:1], expected))
            renders[name] = [v for frame in zip(*read_float_wav(out)) for v in frame]
    reference = renders[FORMATS[0]]
    for name in FORMATS[1:]:
        other = renders[name]
        if len(other) != len(reference):
            raise SystemExit("%s: %d samples, %s: %d" % (name, len(other), FORMATS[0], len(reference)))
        worst = max(abs(a - b) for a, b in zip(reference, other))
        print("%s against %s: largest difference %.3g" % (name, FORMATS[0], worst))
        if worst > TOLERANCE:
            raise SystemExit("%s differs from %s by %g" % (name, FORMATS[0], worst))


if __name__ == "__main__":
    main()
