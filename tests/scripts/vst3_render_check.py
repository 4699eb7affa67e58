#!/usr/bin/env python3
"""Renders a WAV file through the VandrellTest VST 3 module with the offline
host, its "Gain" (host parameter 0) set to 50 %, and checks that every output
sample is half the input sample. Arguments: source folder, build folder."""
import math
import os
import struct
import subprocess
import sys
import tempfile
import wave

from float_wav import read_float_wav


def write_input(path, frames=3000, rate=44100):
    data = bytearray()
    samples = []
    for i in range(frames):
        left = int(round(12000 * math.sin(i * 0.05)))
        right = int(round(-8000 * math.sin(i * 0.031)))
        samples.append((left / 32768.0, right / 32768.0))
        data += struct.pack("<hh", left, right)
    with wave.open(path, "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(bytes(data))
    return samples


def main():
    build = sys.argv[2]
    host = os.path.join(build, "tools", "vandrell-host")
    module = os.path.join(build, "tests", "modules", "VandrellTest.vst3")
    if not os.path.exists(host) or not os.path.isdir(module):
        raise SystemExit("vandrell-host or the VandrellTest module is not built")
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "in.wav")
        target = os.path.join(folder, "out.wav")
        expected = write_input(source)
        run = subprocess.run([host, "--format", "vst3", "--module", module, "--block", "256", "render", source, target,
                              "--point", "0:0:0.25"], capture_output=True, text=True)
        if run.returncode != 0:
            raise SystemExit("vandrell-host failed: " + run.stdout + run.stderr)
        if "in: peak" not in run.stdout or "out: peak" not in run.stdout:
            raise SystemExit("levels were not printed: " + run.stdout)
        channels = read_float_wav(target)
        if len(channels) != 2:
            raise SystemExit("%d channels rendered, 2 expected" % len(channels))
        rendered = list(zip(*channels))
    if len(rendered) != len(expected):
        raise SystemExit("%d frames rendered, %d expected" % (len(rendered), len(expected)))
    for i, (got, want) in enumerate(zip(rendered, expected)):
        for c in range(2):
            if abs(got[c] - 0.5 * want[c]) > 1e-6:
                raise SystemExit("frame %d channel %d: %r, expected %r" % (i, c, got[c], 0.5 * want[c]))
    print("rendered %d frames at half gain" % len(rendered))


if __name__ == "__main__":
    main()
