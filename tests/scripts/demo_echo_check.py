#!/usr/bin/env python3
"""What the demo says against what the product does. A click through the
demo state at 44.1, 48 and 96 kHz (the demo host's 120 BPM): the echo period
vandrell-demo prints is the spacing of the echoes measured in its output,
500 ms for the synced quarter note, and its words hold no stray "#"; the
third-octave band report is there. A silent input of 44 frames goes the
way scripts/demo takes it: rendered in process and through the Vandrell
VST 3 module, the two silent renders agree (status 0). Arguments: source
folder, build folder."""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from demo_tools import demo_tools  # noqa: E402
from float_wav import read_float_wav, write_float_wav  # noqa: E402


def run(step):
    result = subprocess.run(step, capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit("%s: status %d\n%s%s" % (" ".join(step), result.returncode, result.stdout, result.stderr))
    return result.stdout


def echo_times(channel, rate, count):
    """The energy centre of each of the first count echoes (seconds): the
    output split where it stays quiet for 100 ms."""
    level = max(abs(v) for v in channel) * 5e-3
    times, start, quiet, gap = [], None, 0, int(0.1 * rate)
    for i, v in enumerate(channel):
        if abs(v) >= level:
            if start is None:
                start = i
            quiet = 0
        elif start is not None:
            quiet += 1
            if quiet >= gap:
                end = i - quiet + 1
                weights = [channel[j] * channel[j] for j in range(start, end)]
                times.append((start + sum(j * w for j, w in enumerate(weights)) / sum(weights)) / rate)
                start = None
                if len(times) == count:
                    break
    return times


def main():
    source, build = sys.argv[1], sys.argv[2]
    demo, host, module = demo_tools(build)
    state = os.path.join(source, "tools", "demo", "demo_state.xml")
    with tempfile.TemporaryDirectory() as folder:
        for rate in (44100, 48000, 96000):
            click = [0.0] * int(2.5 * rate)
            click[100] = 0.9
            wav = os.path.join(folder, "click_%d.wav" % rate)
            out = os.path.join(folder, "click_%d_out.wav" % rate)
            write_float_wav(wav, [click], rate)
            said = run([demo, state, wav, out])
            if "#" in said.split("what the state does:")[-1]:
                raise SystemExit("%d Hz: a stray \"#\" in the demo's words:\n%s" % (rate, said))
            if "bands (third-octave):" not in said:
                raise SystemExit("%d Hz: no band report:\n%s" % (rate, said))
            printed = re.search(r"an echo every ([0-9.]+) ms", said)
            if not printed:
                raise SystemExit("%d Hz: the demo names no echo period:\n%s" % (rate, said))
            times = echo_times(read_float_wav(out)[0], rate, 5)
            if len(times) < 5:
                raise SystemExit("%d Hz: %d echoes of the click, wanted 5" % (rate, len(times)))
            measured = 1000.0 * (times[-1] - times[0]) / (len(times) - 1)
            period = float(printed.group(1))
            print("%d Hz: the demo says an echo every %.1f ms, measured %.2f ms" % (rate, period, measured))
            if abs(period - 500.0) > 0.05 or abs(measured - period) > 1.0:
                raise SystemExit("%d Hz: the demo says %.1f ms, the echoes come every %.2f ms (a quarter note at "
                                 "120 BPM is 500 ms)" % (rate, period, measured))

        # 44 frames of silence, as scripts/demo renders and compares them.
        silent = os.path.join(folder, "silent.wav")
        write_float_wav(silent, [[0.0] * 44], 44100)
        out = os.path.join(folder, "silent_out.wav")
        vst3 = os.path.join(folder, "silent_out_vst3.wav")
        said = run([demo, state, silent, out])
        tail = re.search(r"^tail: ([0-9.]+) s", said, re.M)
        run([host, "--format", "vst3", "--module", module, "render", silent, vst3, "--state", state,
             "--tail", tail.group(1) if tail else "0"])
        said = run([demo, "--compare", out, vst3, silent])
        if "agree" not in said:
            raise SystemExit("the silent renders do not agree:\n" + said)
        print("a silent input of 44 frames: " + said.strip().splitlines()[-1])


if __name__ == "__main__":
    main()
