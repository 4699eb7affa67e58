#!/usr/bin/env python3
"""lv2apply (Debian's lilv) renders the demo input through the LV2 bundle
with the demo state's macro values as port values, and the result equals
vandrell-host's render through the VST 3 bundle given the same values as
parameter points, at the same block pattern, within 1.5e-7. lv2apply runs
one frame per call and writes the input's sample format, so the input is
the demo's converted to 32-bit float, and the VST 3 side renders blocks of
one frame too; lv2apply does not compensate the latency, which the VST 3
render does, so the LV2 output is read that many frames later. The port
values come from the state's doubles through the ports' ranges lv2info
reads. Arguments: source folder, build folder."""
import os
import re
import struct
import sys
import tempfile
import wave

import lv2_tools
from float_wav import read_float_wav, write_float_wav

TOLERANCE = 1.5e-7


def main():
    source, build = sys.argv[1], sys.argv[2]
    lv2_tools.bundle(build)
    env = lv2_tools.environment(build)
    host = os.path.join(build, "tools", "vandrell-host")
    module = os.path.join(build, "vst3", "Vandrell.vst3")
    ports = [p for p in lv2_tools.ports(build, lv2_tools.STEREO) if p["index"] >= 7]
    ratios = lv2_tools.demo_ratios(source)
    if len(ports) != len(ratios):
        raise SystemExit("%d macro ports for %d macro values" % (len(ports), len(ratios)))
    controls, points = [], []
    for index, (port, ratio) in enumerate(zip(ports, ratios)):
        value, applied = lv2_tools.port_value(port, ratio)
        controls += ["-c", port["symbol"], repr(value)]
        points += ["--point", "%d:0:%r" % (index, applied)]
    with tempfile.TemporaryDirectory() as folder:
        with wave.open(os.path.join(source, "tools", "demo", "demo_input.wav")) as w:
            raw = w.readframes(w.getnframes())
            n, rate = w.getnchannels(), w.getframerate()
        values = struct.unpack("<%dh" % (len(raw) // 2), raw)
        float_input = os.path.join(folder, "in.wav")
        write_float_wav(float_input, [[v / 32768.0 for v in values[c::n]] for c in range(n)], rate)
        lv2_out = os.path.join(folder, "lv2.wav")
        vst3_out = os.path.join(folder, "vst3.wav")
        lv2_tools.run(["lv2apply", "-i", float_input, "-o", lv2_out] + controls + [lv2_tools.STEREO], env)
        rendered = lv2_tools.run([host, "--format", "vst3", "--module", module, "--block", "1", "render", float_input,
                                  vst3_out] + points, env)
        latency = int(re.search(r"latency: (\d+) samples", rendered.stdout).group(1))
        lv2 = read_float_wav(lv2_out)
        vst3 = read_float_wav(vst3_out)
    worst, count = 0.0, 0
    for a, b in zip(lv2, vst3):
        frames = min(len(a) - latency, len(b))
        for i in range(frames):
            d = abs(a[i + latency] - b[i])
            worst = max(worst, d)
        count += frames
    energy = sum(x * x for x in lv2[0])
    print("lv2apply %s; compared %d samples after the latency %d: largest difference %g (limit %g), LV2 energy %.1f"
          % (" ".join(controls), count, latency, worst, TOLERANCE, energy))
    if count < 300000 or energy <= 0 or worst > TOLERANCE:
        raise SystemExit("the LV2 render differs from the VST 3 render")


if __name__ == "__main__":
    main()
