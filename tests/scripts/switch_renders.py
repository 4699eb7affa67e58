#!/usr/bin/env python3
"""The product's switches take effect on the audio path, through one format.

vandrell-host renders with no editor and, unless asked, no idle call:
 - "Delay Enable" (parameter 7) turned on at sample 0 renders exactly as
   the state that render saves, loaded;
 - turned on at a later offset it switches at the first block boundary at
   or after it (the output up to there equals the defaults' render, and
   it departs within the block);
 - switched on and off again at boundaries of blocks of 64, 256, 512 and
   1024 it renders the same at each of them within 1e-6 (the switch's
   fade counts samples; the defaults alone render a float's last bit
   apart at some block sizes);
 - with --idle IDLE_RUNS, as many renders with idle calls from a thread of
   the host's own (on a schedule of each run's seed) are bit-identical to
   the render without idle, at the defaults and with the switch turned on.

usage: switch_renders.py HOST MODULE FORMAT OUTDIR [--idle IDLE_RUNS]
"""
import math
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from float_wav import read_float_wav, write_float_wav  # noqa: E402

RATE = 48000
BLOCK = 512
LATER = 20000


def main():
    args = sys.argv[1:]
    idle = 0
    if len(args) == 6 and args[4] == "--idle":
        idle = int(args[5])
        args = args[:4]
    if len(args) != 4:
        raise SystemExit(__doc__)
    host, module, fmt, out = args
    os.makedirs(out, exist_ok=True)
    source = os.path.join(out, "input.wav")
    # Two seconds of a tone with a little decaying noise-like overtone: the
    # delay's echoes and the transformer's spectrum both show in it.
    tone = [0.4 * math.sin(2 * math.pi * 440 * i / RATE) + 0.2 * math.sin(2 * math.pi * 1237 * i / RATE) *
            math.exp(-i / RATE) for i in range(2 * RATE)]
    write_float_wav(source, [tone, tone], RATE)
    failures = []

    def render(name, *options, block=BLOCK):
        path = os.path.join(out, name + ".wav")
        command = [host, "--format", fmt, "--module", module, "render", source, path, "--block", str(block)]
        command += list(options)
        done = subprocess.run(command, capture_output=True, text=True, timeout=600)
        if done.returncode != 0:
            raise SystemExit("%s failed (%d): %s" % (" ".join(command), done.returncode, done.stderr.strip()))
        return read_float_wav(path)

    def first_difference(a, b):
        for c in range(2):
            for i, (x, y) in enumerate(zip(a[c], b[c])):
                if x != y:
                    return i
        return -1

    defaults = render("defaults")
    state = os.path.join(out, "switched.state")
    switched = render("switched", "--point", "7:0:1", "--save-state", state)
    loaded = render("loaded", "--state", state)
    if first_difference(switched, defaults) != 0:
        failures.append("the switch at sample 0 does not sound from sample 0 (first difference at %d)" %
                        first_difference(switched, defaults))
    at = first_difference(switched, loaded)
    if at >= 0:
        failures.append("the switch at sample 0 departs from the same state loaded at sample %d" % at)

    later = render("later", "--point", "7:%d:1" % LATER)
    # The switch shows where the delay's first frame leaves, after the
    # reported latency: checked against renders switched at the boundary
    # (the same) and a block before it (not the same).
    at = first_difference(later, defaults)
    # VST 2 and AAX set parameters before a block, the others at a position.
    boundary = (LATER + BLOCK - 1) // BLOCK * BLOCK if fmt in ("vst2", "aax") else LATER
    earliest = boundary - BLOCK
    if at < 0:
        failures.append("the switch at %d never takes effect" % LATER)
    else:
        # Sample-exact: the render switched at the boundary itself.
        exact = render("boundary", "--point", "7:%d:1" % boundary)
        if first_difference(later, exact) >= 0:
            failures.append("the switch at %d does not equal the one at the boundary %d (departs at %d)" %
                            (LATER, boundary, first_difference(later, exact)))
        start = render("start", "--point", "7:%d:1" % earliest)
        if first_difference(start, later) < 0:
            failures.append("the switch at %d sounds as one a block earlier" % LATER)

    # Every block size, one sound: the delay switched on at a boundary of
    # all of them, and off again later.
    aligned = ["--point", "7:%d:1" % (20 * 1024), "--point", "7:%d:0" % (60 * 1024)]
    reference = render("aligned-%d" % BLOCK, *aligned)
    for block in (64, 256, 1024):
        got = render("aligned-%d" % block, *aligned, block=block)
        most = max(abs(x - y) for c in range(2) for x, y in zip(got[c], reference[c]))
        if most > 1e-6:
            failures.append("the switches at blocks of %d depart from blocks of %d by %.3g from sample %d" %
                            (block, BLOCK, most, first_difference(got, reference)))

    for run in range(idle):
        for name, reference, options in (("defaults", defaults, []), ("switched", switched, ["--point", "7:0:1"])):
            result = render("idle-%s-%d" % (name, run), "--idle-thread", str(run + 1), *options)
            at = first_difference(result, reference)
            if at >= 0:
                failures.append("idle run %d (%s) departs from the render without idle at sample %d" %
                                (run + 1, name, at))

    for failure in failures:
        print("FAIL %s: %s" % (fmt, failure))
    if failures:
        return 1
    print("ok   %s: switch renders%s" % (fmt, " and %d idle runs" % idle if idle else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
