#!/usr/bin/env python3
"""The demo's "tail:" line says what its file holds at high feedback. The
demo state with Feedback 90 % and 100 % renders a burst of noise: where the
line says the output stays below -90 dBFS from the tail on, the file's last
tenth of a second holds the echoes' last trace and the offline host's render
with two seconds more has none above -90 dBFS past it; where it says the
echoes are cut at the longest tail, they still sound in the file's last
second. Arguments: source folder, build folder."""
import math
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from demo_tools import demo_tools, run_step as run, with_slot_a  # noqa: E402
from float_wav import read_float_wav, write_float_wav  # noqa: E402

RATE = 44100
FLOOR = 10 ** (-90 / 20)
# The macro control "Feedback" among the twelve values of slot A.
FEEDBACK = 6



def peak(channels, start, end):
    return max((abs(v) for channel in channels for v in channel[start:end]), default=0.0)


def main():
    source, build = sys.argv[1], sys.argv[2]
    demo, host, module = demo_tools(build)
    with open(os.path.join(source, "tools", "demo", "demo_state.xml")) as f:
        state_text = f.read()
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        # A decaying burst of noise, then silence: one second.
        burst = [0.0] * RATE
        seed = 1
        for i in range(4000):
            seed = (seed * 1103515245 + 12345) % 2 ** 31
            burst[i] = 0.5 * (seed / 2 ** 30 - 1) * (1 - i / 4000)
        source_wav = os.path.join(folder, "burst.wav")
        write_float_wav(source_wav, [burst, burst], RATE)
        for feedback in (0.9, 1.0):
            state = os.path.join(folder, "feedback_%g.xml" % feedback)
            with open(state, "w") as f:
                f.write(with_slot_a(state_text, {FEEDBACK: feedback}))
            out = os.path.join(folder, "out_%g.wav" % feedback)
            said = run([demo, state, source_wav, out])
            line = re.search(r"^tail: ([0-9.]+) s.*$", said, re.M)
            if not line:
                failures.append("Feedback %g: no tail line:\n%s" % (feedback, said))
                continue
            tail = float(line.group(1))
            rendered = read_float_wav(out)
            end = len(rendered[0])
            print("Feedback %g: %s" % (feedback, line.group(0)))
            if end != RATE + round(tail * RATE):
                failures.append("Feedback %g: the file holds %d frames, not the input and %.1f s" % (feedback, end, tail))
            if "stays below -90 dBFS" in line.group(0):
                longer = os.path.join(folder, "longer_%g.wav" % feedback)
                run([host, "--format", "vst3", "--module", module, "render", source_wav, longer, "--state", state,
                     "--tail", "%.1f" % (tail + 2)])
                after = peak(read_float_wav(longer), end, end + 2 * RATE)
                if after >= FLOOR:
                    failures.append("Feedback %g: the output reaches %.1f dBFS after the tail it names"
                                    % (feedback, 20 * math.log10(after)))
                if peak(rendered, end - RATE // 10, end) >= 1e-3:
                    failures.append("Feedback %g: the file ends loud, on a cut" % feedback)
            elif "ends on a cut" in line.group(0):
                if peak(rendered, end - RATE, end) < FLOOR:
                    failures.append("Feedback %g: said cut, but the file's last second is silent" % feedback)
            else:
                failures.append("Feedback %g: the tail line says neither: %s" % (feedback, line.group(0)))
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
