#!/usr/bin/env python3
"""Mix 0 % is the dry signal at every oversampling factor: the demo state
with Mix at 0 and oversampling off, 2x and 4x (the context menu's choices)
renders a tone at -12 dBFS (1 and 3 kHz) at 44.1 and 96 kHz through the
Vandrell VST 3 module, the reported latency compensated. The output is the
input on the same sample, not a fraction of one later: within 1e-6 at 1x
and, at 2x and 4x, within the oversampling filters' own ripple (5e-5); one
sample early or late is farther off. Arguments: source folder, build
folder."""
import math
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from demo_tools import demo_tools, run_step as run, with_slot_a  # noqa: E402
from float_wav import read_float_wav, write_float_wav  # noqa: E402

# The factor's bound: exact at 1x, the filters' ripple above it.
BOUNDS = {0: 1e-6, 1: 5e-5, 2: 5e-5}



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
    with tempfile.TemporaryDirectory() as folder:
        for rate in (44100, 96000):
            a = 10 ** (-12 / 20) / 2
            tone = [a * (math.sin(2 * math.pi * 1000 * i / rate) + math.sin(2 * math.pi * 3000 * i / rate + 1))
                    for i in range(rate)]
            wav = os.path.join(folder, "tone_%d.wav" % rate)
            write_float_wav(wav, [tone, tone], rate)
            for oversampling, bound in BOUNDS.items():
                state = os.path.join(folder, "dry_%d.xml" % oversampling)
                with open(state, "w") as f:
                    f.write(dry_state(text, oversampling))
                out = os.path.join(folder, "out_%d_%d.wav" % (rate, oversampling))
                said = run([host, "--format", "vst3", "--module", module, "render", wav, out, "--state", state])
                rendered = read_float_wav(out)
                # Past the filters' start-up, before the input ends.
                margin = rate // 10
                here = difference([tone, tone], rendered, 0, margin)
                off = min(difference([tone, tone], rendered, s, margin) for s in (-1, 1))
                print("%d Hz, %dx (%s): |out - in| up to %.3g on the sample, %.3g one sample off"
                      % (rate, 1 << oversampling, said.splitlines()[0], here, off))
                if not here <= bound:
                    failures.append("%d Hz, %dx: Mix 0 %% differs from the input by %.3g (bound %g)"
                                    % (rate, 1 << oversampling, here, bound))
                if not here < off:
                    failures.append("%d Hz, %dx: the output is nearer the input a sample off" % (rate, 1 << oversampling))
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
