#!/usr/bin/env python3
"""The dry share of Mix at every oversampling factor (off, 2x and 4x, the
context menu's choices), through the Vandrell VST 3 module with the demo
state, the reported latency compensated. Arguments: source folder, build
folder.

Mix 0 %: a second of the demo's drums (hats of noise up to the top of the
band) with a tone near 20 kHz at 44.1 and 96 kHz is the input on the same
sample within 1e-6 at every factor (the dry share passes no oversampling
filter, whose ripple would leave 1.5e-5; a sample early or late is farther
off), and within 1e-6 of the input times In's and Out's gains with In
+6 dB or Out -6 dB.

Mix 50 %: the output is b times the Mix 100 % render (the wet signal) plus
a times the input. Fitted by least squares at each factor, a is the dry
share's weight: with In +6 dB or Out -6 dB it is the 1x weight within
1e-5 (the gains reach the dry share as at 1x), and the fit leaves no
more than 1e-5 of the signal unexplained.

Limit on, the input 12 dB hot: at Mix 0 % and 50 % the level over every
100 ms at 2x and 4x is within 0.5 dB of 1x and no sample passes full
scale; at Mix 0 % the output differs from 1x's by 35 dB less than its
level. The limiter hears and limits the dry share; what is left is the
oversampled detector hearing the peaks between the samples too (0.05 dB
in level, 40 dB below it at Mix 0 %; at Mix 50 % the wet signal itself
differs by up to 0.2 dB)."""
import math
import os
import re
import struct
import sys
import tempfile
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from demo_tools import demo_tools, run_step as run, with_slot_a  # noqa: E402
from float_wav import read_float_wav, write_float_wav  # noqa: E402

# The oversampling settings (1x, 2x, 4x) and the bound at every one.
SETTINGS = (0, 1, 2)
BOUND = 1e-6
# The excerpt of the demo's input: from its second beat, a second long.
START, LENGTH = 22050, 44100


def material(source):
    """Both channels of the excerpt at half scale, a tone at 19.5 kHz (at
    the rate of 44.1 kHz) added to each."""
    with wave.open(os.path.join(source, "tools", "demo", "demo_input.wav")) as f:
        f.setpos(START)
        frames = struct.unpack("<%dh" % (2 * LENGTH), f.readframes(LENGTH))
    return [[0.5 * frames[2 * i + c] / 32768.0 + 0.05 * math.sin(2 * math.pi * 19500 * i / 44100 + c)
             for i in range(LENGTH)] for c in range(2)]


def difference(a, b, shift, margin):
    return max(abs(b[c][i] - a[c][i - shift]) for c in range(2) for i in range(margin, len(b[c]) - margin))


def render(host, module, folder, text, values, oversampling, signal, rate=44100):
    """The VST 3 module's render of signal with the state's slot A values
    and the oversampling choice."""
    wav = os.path.join(folder, "in_%d.wav" % rate)
    write_float_wav(wav, signal, rate)
    state = os.path.join(folder, "state.xml")
    with open(state, "w") as f:
        f.write(re.sub(r'Oversampling="[0-9]+"', 'Oversampling="%d"' % oversampling, with_slot_a(text, values), count=1))
    out = os.path.join(folder, "out.wav")
    said = run([host, "--format", "vst3", "--module", module, "render", wav, out, "--state", state])
    return read_float_wav(out), said.splitlines()[0]


def fit(out, wet, dry):
    """a, b of out = b wet + a dry by least squares over both channels, and
    the largest residual."""
    sww = swd = sdd = sow = sod = 0.0
    for c in range(2):
        for o, w, d in zip(out[c], wet[c], dry[c]):
            sww += w * w
            swd += w * d
            sdd += d * d
            sow += o * w
            sod += o * d
    det = sww * sdd - swd * swd
    b = (sow * sdd - sod * swd) / det
    a = (sod * sww - sow * swd) / det
    residual = max(abs(o - b * w - a * d) for c in range(2) for o, w, d in zip(out[c], wet[c], dry[c]))
    return a, b, residual


def level(channels, start, end):
    power = sum(v * v for c in channels for v in c[start:end]) / (len(channels) * (end - start))
    return 10 * math.log10(power + 1e-30)


# In and Out (macro controls 8 and 9) as their values: -24 .. +24 dB.
def gain_value(db):
    return (db + 24) / 48


GAIN_CASES = (("In +6 dB", {8: gain_value(6)}, 10 ** (6 / 20)), ("Out -6 dB", {9: gain_value(-6)}, 10 ** (-6 / 20)))
GAIN_BOUND = 1e-6
WEIGHT_BOUND, RESIDUAL_BOUND = 1e-5, 1e-5
LEVEL_BOUND_DB, WINDOW = 0.5, 4410
# Mix 0 % with the limiter working: the difference from 1x, relative to
# 1x's level (the dry share unlimited, clipped at full scale: -30 dB).
APART_BOUND_DB = -35.0


def main():
    source, build = sys.argv[1], sys.argv[2]
    _, host, module = demo_tools(build)
    with open(os.path.join(source, "tools", "demo", "demo_state.xml")) as f:
        text = f.read()
    failures = []
    signal = material(source)
    with tempfile.TemporaryDirectory() as folder:
        for rate in (44100, 96000):
            # The same samples at 96 kHz: the hats and the tone move up with it.
            for oversampling in SETTINGS:
                rendered, said = render(host, module, folder, text, {0: 0.0}, oversampling, signal, rate)
                # Every sample but the last few, whose neighbours a shift
                # reads past the end.
                margin = 2
                here = difference(signal, rendered, 0, margin)
                off = min(difference(signal, rendered, s, margin) for s in (-1, 1))
                print("%d Hz, %dx (%s): |out - in| up to %.3g on the sample, %.3g one sample off"
                      % (rate, 1 << oversampling, said, here, off))
                if not here <= BOUND:
                    failures.append("%d Hz, %dx: Mix 0 %% differs from the input by %.3g (bound %g)"
                                    % (rate, 1 << oversampling, here, BOUND))
                if not here < off:
                    failures.append("%d Hz, %dx: the output is nearer the input a sample off" % (rate, 1 << oversampling))

        # In and Out with the limiter off: Mix 0 % is the input times the
        # gain; at Mix 50 % the dry weight is 1x's.
        weights = {}
        for name, values, gain in GAIN_CASES:
            scaled = [[gain * v for v in c] for c in signal]
            for oversampling in SETTINGS:
                label = "%s, %dx" % (name, 1 << oversampling)
                dry, _ = render(host, module, folder, text, {**values, 0: 0.0, 10: 0.0}, oversampling, signal)
                error = difference(scaled, dry, 0, 0)
                wet, _ = render(host, module, folder, text, {**values, 0: 1.0, 10: 0.0}, oversampling, signal)
                half, _ = render(host, module, folder, text, {**values, 0: 0.5, 10: 0.0}, oversampling, signal)
                a, b, residual = fit(half, wet, signal)
                weights[(name, oversampling)] = a
                print("%s: Mix 0 %% |out - gain in| up to %.3g; Mix 50 %% = %.6f wet + %.6f in, residual %.3g"
                      % (label, error, b, a, residual))
                if not error <= GAIN_BOUND:
                    failures.append("%s: Mix 0 %% differs from the input times the gain by %.3g (bound %g)"
                                    % (label, error, GAIN_BOUND))
                if not residual <= RESIDUAL_BOUND:
                    failures.append("%s: Mix 50 %% is no sum of wet and dry: %.3g left (bound %g)"
                                    % (label, residual, RESIDUAL_BOUND))
                if oversampling and not abs(a - weights[(name, 0)]) <= WEIGHT_BOUND:
                    failures.append("%s: the dry weight at Mix 50 %% is %.6f, at 1x %.6f" % (label, a, weights[(name, 0)]))

        # A hot input with Limit on: the levels of 1x.
        hot = [[4 * v for v in c] for c in signal]
        for mix in (0.0, 0.5):
            renders = [render(host, module, folder, text, {0: mix, 10: 1.0}, o, hot)[0] for o in SETTINGS]
            n = len(renders[0][0])
            for oversampling in SETTINGS[1:]:
                out = renders[oversampling]
                worst = max(abs(level(out, s, s + WINDOW) - level(renders[0], s, s + WINDOW))
                            for s in range(0, n - WINDOW + 1, WINDOW))
                peak = max(abs(v) for c in out for v in c)
                apart = level([[v - w for v, w in zip(a, b)] for a, b in zip(out, renders[0])], 0, n) - level(renders[0], 0, n)
                label = "Limit on, +12 dB, Mix %d %%, %dx" % (100 * mix, 1 << oversampling)
                print("%s: levels within %.2f dB of 1x, the difference %.1f dB below it, peak %.4f"
                      % (label, worst, -apart, peak))
                if mix == 0.0 and not apart <= APART_BOUND_DB:
                    failures.append("%s: the difference from 1x is %.1f dB below it (bound %g dB)"
                                    % (label, -apart, -APART_BOUND_DB))
                if not worst <= LEVEL_BOUND_DB:
                    failures.append("%s: a level %.2f dB from 1x's (bound %g dB)" % (label, worst, LEVEL_BOUND_DB))
                if not peak <= 1.0:
                    failures.append("%s: a sample at %.4f" % (label, peak))
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
