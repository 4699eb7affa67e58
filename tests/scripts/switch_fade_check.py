#!/usr/bin/env python3
"""A switched module fades, it does not cut: a -12 dBFS sine through the
demo state (delay on), fully wet and at Mix 0 % (the dry signal alone, the
plainest to hear a cut in), "Delay Enable" (parameter 7) turned off and
later on again, rendered through every format of the Vandrell module at
blocks of 64, 256 and 1024, the reported latency compensated. Around each
switch the largest step from sample to sample and the loudest 1024 samples
above 8 kHz stay within those of the steady signal before and between the
switches (2 % on the step for the fade's own slope, 0.5 dB above 8 kHz,
where anything below -100 dB counts as silence); and every render of a
state is the same, bit for bit (the switches lie on a boundary of every
block size, where the formats without positions in a block take them too).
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
LENGTH = 200 * 1024
WINDOW = 8192
# The switch's course in the output: it fades out over 50 ms, stays silent
# for the plan's latency and fades in over 50 ms.
COURSE = 7168
# Inaudible: the fade's own corners on a pure tone.
SILENT = -100.0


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


def measure(x, high, start, length):
    """Largest step and the loudest 1024 samples above 8 kHz (dB)."""
    step = max(abs(x[i] - x[i - 1]) for i in range(start + 1, start + length))
    energy = max(sum(v * v for v in high[b:b + 1024]) / 1024 for b in range(start, start + length - 1024, 256))
    return step, 10 * math.log10(energy + 1e-30)


def switched(host, module, wav, state, folder):
    """One state's renders in every format and block size; the failures."""
    failures = []
    first = None
    for fmt in ("vst3", "vst2", "au", "aax"):
        for block in (64, 256, 1024):
            out = os.path.join(folder, "%s_%d.wav" % (fmt, block))
            said = run([host, "--format", fmt, "--module", module, "render", wav, out, "--state", state,
                        "--block", str(block), "--point", "7:%d:0" % OFF, "--point", "7:%d:1" % ON])
            rendered = read_float_wav(out)
            if first is not None:
                if rendered != first[2]:
                    failures.append("%s at blocks of %d renders otherwise than %s at %d" %
                                    (fmt, block, first[0], first[1]))
                continue
            first = (fmt, block, rendered)
            latency = int(said.split("latency: ")[1].split()[0])
            x = rendered[0]
            high = high_pass(x, 8000)
            # Delay on before the first switch, off between them.
            steady = [measure(x, high, at, WINDOW) for at in (OFF - latency - WINDOW - 2048, (OFF + ON) // 2 - latency)]
            most = (max(s for s, _ in steady), max(e for _, e in steady))
            print("  steady: largest step %.4f, above 8 kHz up to %.1f dB" % most)
            for name, at in (("off", OFF), ("on", ON)):
                step, energy = measure(x, high, at - latency - 1024, COURSE + 2048)
                print("  switched %s: largest step %.4f, above 8 kHz up to %.1f dB" % (name, step, energy))
                if step > 1.02 * most[0] or energy > max(most[1] + 0.5, SILENT):
                    failures.append("switched %s: step %.4f, %.1f dB above 8 kHz, past the steady %.4f and %.1f dB" %
                                    (name, step, energy, most[0], most[1]))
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
        for mix in (1.0, 0.0):
            state = os.path.join(folder, "mix_%g.xml" % mix)
            with open(state, "w") as f:
                f.write(with_slot_a(text, {0: mix}))
            print("Mix %g %%:" % (100 * mix))
            failures += ["Mix %g %%: %s" % (100 * mix, f) for f in switched(host, module, wav, state, folder)]
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
