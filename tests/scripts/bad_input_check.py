#!/usr/bin/env python3
"""One damaged input sample (+Inf, 1e6, NaN) in the middle of a block,
through the product's module in each format of the offline host, in the
demo state with its limiter and its delay off (nothing after the effect
holds a peak back): the damaged channel's block reads as a block of zeros
(the render equals, to the bit, that of the input with those blocks
zeroed), no output exceeds the larger of 1.0 and the undisturbed
render's peak, and from 0.5 s after the damaged sample (or the state's tail,
if longer) the output equals the undisturbed render within 1e-6, up to
shortly before the next one (the state's spectral windows reach about 50 ms
ahead of the compensated output), and again in the tail after the input.
The state's tail is measured here: how long its output takes to stay below
1e-6 once its input stops.

Left out of the comparison: the output around the input's fade-out. A
disturbance leaves a rounding residue of about 2e-7 in this state that does
not die away (a block of zeros in the damaged sample's place leaves the same
residue, to the bit), and a change in the input's level swings it: to about
1.6e-6 at the fade's start, 4e-5 where an input stops dead. Arguments:
source folder, build folder."""
import math
import os
import re
import subprocess
import sys
import tempfile

from float_wav import read_float_wav, write_float_wav

FORMATS = ["vst3", "vst2", "au", "aax"]
RATE = 44100
BLOCK = 512
# Each damaged sample halfway into a block, 1.5 s apart; the input runs on
# for 1.5 s after the last one.
DAMAGED = [("+Inf", float("inf")), ("1e6", 1e6), ("NaN", float("nan"))]
SPACING = 1.5
FIRST = 0.5
EQUAL_AFTER = 0.5
# The compared stretch ends this long before the next damaged sample.
AHEAD = 0.1
# Silence rendered after the input, which fades out over its last 0.1 s.
TAIL = 0.5
FADE = 0.1
TOLERANCE = 1e-6
# The macro controls of slot A: "Delay Enable" is the eighth, "Limit" the
# eleventh (little-endian doubles in hexadecimal).
DELAY_ENABLE, LIMIT = 7, 10
ZERO = "0000000000000000"


def state_without_limiter(source, folder):
    with open(os.path.join(source, "tools", "demo", "demo_state.xml"), encoding="utf-8") as f:
        text = f.read()
    match = re.search(r"<a>([0-9A-F]+)</a>", text)
    values = [match.group(1)[i:i + 16] for i in range(0, len(match.group(1)), 16)]
    if len(values) != 12 or values[LIMIT] == ZERO:
        raise SystemExit("the demo state's slot A is not twelve values with the limiter on: %r" % values)
    values[LIMIT] = values[DELAY_ENABLE] = ZERO
    path = os.path.join(folder, "no_limiter.xml")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text[:match.start(1)] + "".join(values) + text[match.end(1):])
    return path


def tone(frames):
    """Two tones a channel, faded out over their last FADE seconds."""
    fade = int(FADE * RATE)
    gain = [min(1.0, (frames - i) / fade) for i in range(frames)]
    left = [g * (0.3 * math.sin(0.021 * i) + 0.1 * math.sin(0.37 * i)) for i, g in enumerate(gain)]
    right = [g * (0.25 * math.sin(0.013 * i + 1.0) - 0.1 * math.sin(0.29 * i)) for i, g in enumerate(gain)]
    return [left, right]


def render(host, module, name, state, wav, out, tail=0.0):
    step = [host, "--format", name, "--module", module, "render", wav, out, "--state", state]
    if tail:
        step += ["--tail", str(tail)]
    run = subprocess.run(step, capture_output=True, text=True)
    if run.returncode != 0:
        raise SystemExit("%s render failed: %s" % (name, run.stderr))
    return read_float_wav(out)


def last_above(channels, level, start=0):
    """The last frame from start on where a channel exceeds level, or -1."""
    frames = len(channels[0])
    for i in range(frames - 1, start - 1, -1):
        if any(abs(c[i]) > level for c in channels):
            return i
    return -1


def main():
    source, build = sys.argv[1], sys.argv[2]
    host = os.path.join(build, "tools", "vandrell-host")
    module = os.path.join(build, "vst3", "Vandrell.vst3")
    for path in (host, module):
        if not os.path.exists(path):
            raise SystemExit(path + " is not built")
    at = [int((FIRST + k * SPACING) * RATE) // BLOCK * BLOCK + BLOCK // 2 for k in range(len(DAMAGED))]
    frames = at[-1] + int(SPACING * RATE)
    clean = tone(frames)
    damaged = [list(c) for c in clean]
    zeroed = [list(c) for c in clean]
    for k, (_, value) in enumerate(DAMAGED):
        damaged[k % 2][at[k]] = value
        block = at[k] // BLOCK * BLOCK
        zeroed[k % 2][block:block + BLOCK] = [0.0] * BLOCK
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        state = state_without_limiter(source, folder)
        clean_wav, damaged_wav, zeroed_wav, short_wav = (os.path.join(folder, n + ".wav")
                                                         for n in ("clean", "damaged", "zeroed", "short"))
        write_float_wav(clean_wav, clean, RATE)
        write_float_wav(damaged_wav, damaged, RATE)
        write_float_wav(zeroed_wav, zeroed, RATE)
        write_float_wav(short_wav, [c[:RATE // 2] for c in clean], RATE)
        for name in FORMATS:
            # The state's tail: the input stops after 0.5 s.
            response = render(host, module, name, state, short_wav, os.path.join(folder, name + "_short.wav"), 3.0)
            end = last_above(response, TOLERANCE, RATE // 2)
            if end >= len(response[0]) - RATE // 10:
                raise SystemExit("%s: the state's output does not fall below %g within 3 s of its input's end" %
                                 (name, TOLERANCE))
            tail = max(end - RATE // 2, 0) / RATE
            settle = max(EQUAL_AFTER, tail)
            if settle >= SPACING - 0.1:
                raise SystemExit("%s: the state's tail (%.2f s) leaves no time between the damaged samples" %
                                 (name, tail))
            reference = render(host, module, name, state, clean_wav, os.path.join(folder, name + "_clean.wav"), TAIL)
            heard = render(host, module, name, state, damaged_wav, os.path.join(folder, name + "_damaged.wav"), TAIL)
            # Each damaged channel's block reads as a block of zeros, to the bit.
            silenced = render(host, module, name, state, zeroed_wav, os.path.join(folder, name + "_zeroed.wav"), TAIL)
            if any(a != b and not (math.isnan(a) and math.isnan(b))
                   for h, z in zip(heard, silenced) for a, b in zip(h, z)):
                failures.append("%s: the damaged render is not the render with the damaged blocks zeroed" % name)
            peak = max(abs(v) for c in reference for v in c)
            bound = max(1.0, peak)
            ahead = int(AHEAD * RATE)
            for k, (label, _) in enumerate(DAMAGED):
                start = at[k]
                last = k + 1 == len(at)
                stop = (frames - int(FADE * RATE) if last else at[k + 1]) - ahead
                equal_from = start + int(math.ceil(settle * RATE))
                loudest = max(abs(c[i]) if not math.isnan(c[i]) else math.inf
                              for c in heard for i in range(start - ahead, len(c) if last else stop))
                # The tail after the input, with the last stretch.
                stretch = list(range(equal_from, stop)) + (list(range(frames + ahead, len(heard[0]))) if last else [])
                worst = max(abs(h[i] - r[i]) if not math.isnan(h[i]) else math.inf
                            for h, r in zip(heard, reference) for i in stretch)
                print("%s %s at %d: peak %.6g (bound %.6g), from %.2f s on within %.3g of the undisturbed render" %
                      (name, label, start, loudest, bound, settle, worst))
                if loudest > bound:
                    failures.append("%s %s: the output reaches %g, above %g" % (name, label, loudest, bound))
                if worst > TOLERANCE:
                    failures.append("%s %s: %.2f s after it the output is %g away from the undisturbed render" %
                                    (name, label, settle, worst))
    if failures:
        raise SystemExit("\n".join(failures))


if __name__ == "__main__":
    main()
