#!/usr/bin/env python3
"""A switched module fades, it neither cuts nor dips: a -12 dBFS sine through
the demo state (delay on), at the demo's Mix and at Mix 0 % (the dry signal
alone, the plainest to hear a gap in), "Delay Enable" (parameter 7) turned
off and later on again, rendered through VST 3, VST 2, AU and AAX at
blocks of 64, 256 and 1024, the reported latency compensated. Against the renders that never switch (delay on, delay off),
window by window where the switch fades:
 - no click: the largest step from sample to sample and the loudest 1024
   samples above 8 kHz stay within the larger of the two steady renders'
   in the same window (2 % on the step, 0.5 dB above 8 kHz, anything below
   -100 dB counting as silence);
 - no dip: the level of every 50 ms stays within the two steady renders'
   levels there (0.5 dB above the higher; below the lower by no more than
   a linear crossfade of any two signals of those levels can lose, 4.8 dB
   for opposite ones: the demo's two settings come out of phase at the
   tone, and their fade dips by 3 dB), at Mix 0 % within 0.1 dB of them;
 - at Mix 0 % the output is the steady one (the delayed input) to 1e-6
   through both switches;
 - every render of a state is the same, bit for bit (the switches lie on a
   boundary of every block size, where the formats without positions in a
   block take them too).
Arguments: source folder, build folder."""
import math
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from demo_tools import demo_tools, run_step as run, with_slot_a  # noqa: E402
from float_wav import read_float_wav, write_float_wav  # noqa: E402

RATE = 44100
OFF, ON = 64 * 1024, 128 * 1024
LENGTH = 160 * 1024
# The switch's course in the output: a 50 ms fade from its sample, with a
# margin either side; the output compensated, it shows the reported latency
# earlier.
BEFORE, COURSE = 1024, 4096
# Inaudible: the fade's own corners on a pure tone.
SILENT = -100.0
FADE = 2205
# The most a linear crossfade of two signals of one level loses over it
# (opposite signals: a third of the energy).
CROSSFADE_LOSS = 10 * math.log10(3)
RENDERS = [(f, b) for f in ("vst3", "vst2", "au", "aax") for b in (64, 256, 1024)]


def high_pass(x, cutoff):
    """A fourth-order Butterworth high-pass (two biquads)."""
    w = 2 * math.pi * cutoff / RATE
    for q in (0.5412, 1.3066):
        alpha, c = math.sin(w) / (2 * q), math.cos(w)
        a0 = 1 + alpha
        b0, b1, b2 = (1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0
        a1, a2 = -2 * c / a0, (1 - alpha) / a0
        y, x1, x2, y1, y2 = [], 0.0, 0.0, 0.0, 0.0
        for v in x:
            o = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
            x2, x1, y2, y1 = x1, v, y1, o
            y.append(o)
        x = y
    return x


def windows(x, start, length):
    """Per 1024 samples (hop 256) from start over length: the largest step,
    the level above 8 kHz and the level of the 50 ms from there (dB)."""
    high = high_pass(x[start - 4096:start + length], 8000)[4096:]
    found = []
    for b in range(0, length - 1024 + 1, 256):
        part = x[start + b:start + b + 1024]
        step = max(abs(part[i] - part[i - 1]) for i in range(1, 1024))
        energy = sum(v * v for v in high[b:b + 1024]) / 1024
        level = sum(v * v for v in x[start + b:start + b + FADE]) / FADE
        found.append((step, 10 * math.log10(energy + 1e-30), 10 * math.log10(level + 1e-30)))
    return found


def faded(switched, on, off, mix, latency):
    """The failures of one switched render against the steady ones."""
    failures = []
    for name, at in (("off", OFF - latency), ("on", ON - latency)):
        s, a, b = (windows(x, at - BEFORE, COURSE) for x in (switched, on, off))
        # The switch is heard: past the fade it sounds as its new setting.
        after = windows(switched, at + COURSE, 4096), windows(on if name == "on" else off, at + COURSE, 4096)
        if max(abs(p[2] - q[2]) for p, q in zip(*after)) > 0.5:
            failures.append("switched %s: not the steady %s render after the fade" % (name, name))
        worst = (0.0, SILENT - 100, 100.0, -100.0)
        for i, (got, one, other) in enumerate(zip(s, a, b)):
            where = at - BEFORE + 256 * i
            step, high = max(one[0], other[0]), max(one[1], other[1], SILENT)
            low, loud = min(one[2], other[2]), max(one[2], other[2])
            worst = (max(worst[0], got[0] / step if step else 0.0), max(worst[1], got[1] - high),
                     min(worst[2], got[2] - low), max(worst[3], got[2] - loud))
            if got[0] > 1.02 * step or got[1] > high + 0.5:
                failures.append("switched %s at %d: step %.4f, %.1f dB above 8 kHz, past the steady %.4f and %.1f dB" %
                                (name, where, got[0], got[1], step, high))
            if got[2] < low - (0.1 if mix == 0.0 else CROSSFADE_LOSS) or got[2] > loud + (0.1 if mix == 0.0 else 0.5):
                failures.append("switched %s at %d: level %.1f dB outside the steady %.1f to %.1f dB" %
                                (name, where, got[2], low, loud))
        print("  switched %s: step up to %.3f x the steady, above 8 kHz %+.1f dB, level %+.1f/%+.1f dB" %
              ((name,) + worst))
    if mix == 0.0:
        most = max(abs(p - q) for p, q in zip(switched, on))
        print("  Mix 0 %%: largest difference from the steady render %.3g" % most)
        if most > 1e-6:
            failures.append("departs from the steady render by %.3g" % most)
    return failures


def main():
    source, build = sys.argv[1], sys.argv[2]
    _, host, module = demo_tools(build)
    with open(os.path.join(source, "tools", "demo", "demo_state.xml")) as f:
        text = f.read()
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        a = 10 ** (-12 / 20)
        tone = [a * math.sin(2 * math.pi * 440 * i / RATE) for i in range(LENGTH)]
        wav = os.path.join(folder, "tone.wav")
        write_float_wav(wav, [tone, tone], RATE)

        def render(state, fmt, block, *points):
            out = os.path.join(folder, "out.wav")
            command = [host, "--format", fmt, "--module", module, "render", wav, out, "--state", state,
                       "--block", str(block)]
            for point in points:
                command += ["--point", point]
            said = run(command)
            return read_float_wav(out)[0], int(said.split("latency: ")[1].split()[0])

        for mix in (1.0, 0.0):
            state = os.path.join(folder, "mix_%g.xml" % mix)
            with open(state, "w") as f:
                f.write(with_slot_a(text, {0: mix}))
            print("Mix %g %%:" % (100 * mix))
            on, latency = render(state, "vst3", 256)
            off = render(state, "vst3", 256, "7:0:0")[0]
            first = None
            for fmt, block in RENDERS:
                switched = render(state, fmt, block, "7:%d:0" % OFF, "7:%d:1" % ON)[0]
                if first is None:
                    first = (fmt, block, switched)
                    failures += ["Mix %g %%: %s" % (100 * mix, f) for f in faded(switched, on, off, mix, latency)]
                elif switched != first[2]:
                    failures.append("Mix %g %%: %s at blocks of %d renders otherwise than %s at %d" %
                                    (100 * mix, fmt, block, first[0], first[1]))
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
