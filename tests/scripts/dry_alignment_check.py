#!/usr/bin/env python3
"""Mix 0 % is the dry signal at every oversampling factor: the demo state
with Mix at 0 and oversampling off, 2x and 4x (the context menu's choices)
renders a second of the demo's drums (hats of noise up to the top of the
band) with a tone near 20 kHz at 44.1 and 96 kHz through the Vandrell
VST 3 module, the reported latency compensated. The output is the input on
the same sample within 1e-6 at every factor: the dry share passes no
oversampling filter (theirs would leave 1.5e-5), and one sample early or
late is farther off. Arguments: source folder, build folder."""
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


def dry_state(text, oversampling):
    """The state with slot A's Mix at 0 and the oversampling choice."""
    text = with_slot_a(text, {0: 0.0})
    return re.sub(r'Oversampling="[0-9]+"', 'Oversampling="%d"' % oversampling, text, count=1)


def difference(a, b, shift, margin):
    return max(abs(b[c][i] - a[c][i - shift]) for c in range(2) for i in range(margin, len(b[c]) - margin))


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
            wav = os.path.join(folder, "drums_%d.wav" % rate)
            write_float_wav(wav, signal, rate)
            for oversampling in SETTINGS:
                state = os.path.join(folder, "dry_%d.xml" % oversampling)
                with open(state, "w") as f:
                    f.write(dry_state(text, oversampling))
                out = os.path.join(folder, "out_%d_%d.wav" % (rate, oversampling))
                said = run([host, "--format", "vst3", "--module", module, "render", wav, out, "--state", state])
                rendered = read_float_wav(out)
                # Every sample but the last few, whose neighbours a shift
                # reads past the end.
                margin = 2
                here = difference(signal, rendered, 0, margin)
                off = min(difference(signal, rendered, s, margin) for s in (-1, 1))
                print("%d Hz, %dx (%s): |out - in| up to %.3g on the sample, %.3g one sample off"
                      % (rate, 1 << oversampling, said.splitlines()[0], here, off))
                if not here <= BOUND:
                    failures.append("%d Hz, %dx: Mix 0 %% differs from the input by %.3g (bound %g)"
                                    % (rate, 1 << oversampling, here, BOUND))
                if not here < off:
                    failures.append("%d Hz, %dx: the output is nearer the input a sample off" % (rate, 1 << oversampling))
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
